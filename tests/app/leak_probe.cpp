// Loses a block on purpose: the leak check runs it first to show that the
// leak detector is really watching the runs that follow.
#include <cstdlib>

void* volatile kept;

int main() {
    kept = std::malloc(64);
    kept = nullptr;
    return 0;
}
