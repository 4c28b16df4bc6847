// Process entry: starts the window system, checks the simulated board and
// hands over to app_main. The exit status is the low 8 bits of its result.
#include "app/app_main.h"
#include "platform/os/os.h"
#include "platform/rast/rast.h"

// Exit status for bad environment settings (script, clock, board).
constexpr int EXIT_BAD_ENVIRONMENT = 2;

int main(int argc, char** argv) {
    if (!os_start() || !rast_check_environment()) {
        os_stop();
        return EXIT_BAD_ENVIRONMENT;
    }
    const int32_t result = app_main(argc, argv);
    os_stop();
    return (int)((uint32_t)result & 0xFFu);
}
