// console_print with arbitrary bytes on grids of any size from 1 x 1. The
// cursor stays on the grid (a full row waits at its end), the result is
// the text's length cut to the buffer, the grid holds no small letters and
// no line breaks, and the last character written is the one before the
// cursor. NUL bytes split the input into several messages.
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "tests/fuzz/fuzz_check.h"

// No small letters and no line breaks anywhere on the grid.
FUZZ_NO_COVERAGE static void check_grid(int32_t cells) {
    for (int32_t i = 0; i < cells; ++i) {
        const char c = console.grid[i];
        FUZZ_CHECK(!(c >= 'a' && c <= 'z') && c != '\n' && c != '\r');
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    unsetenv("RIPLA_NO_FONT");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t columns = 1 + data[0] % 100;
    const int32_t rows = 1 + data[1] % 50;
    console_open(640.0f, 480.0f, columns, rows, 0xffffffffu);
    FUZZ_CHECK(console.enabled == 1);

    const char* text = reinterpret_cast<const char*>(data + 2);
    const size_t length = size - 2;
    size_t start = 0;
    while (start <= length) {
        const void* nul = std::memchr(text + start, 0, length - start);
        const size_t end = nul ? size_t(static_cast<const char*>(nul) - text) : length;
        const std::string message(text + start, end - start);

        const int32_t printed = console_print("%s", message.c_str());
        const size_t expected = message.size() < FORMAT_BUFFER_SIZE ? message.size()
                                                                    : FORMAT_BUFFER_SIZE - 1;
        FUZZ_CHECK(printed == (int32_t)expected);
        FUZZ_CHECK(console.cursor_row >= 0 && console.cursor_row < rows);
        FUZZ_CHECK(console.cursor_column >= 0 && console.cursor_column <= columns);
        check_grid(rows * columns);
        if (expected > 0) {
            char last = message[expected - 1];
            if (last >= 'a' && last <= 'z') last = char(last - 'a' + 'A');
            if (last != '\n' && last != '\r') {
                FUZZ_CHECK(console.cursor_column >= 1);
                const size_t cell = (size_t)console.cursor_row * (size_t)columns +
                                    (size_t)(console.cursor_column - 1);
                FUZZ_CHECK(console.grid[cell] == last);
            }
        }
        start = end + 1;
    }
    console_close();
    return 0;
}
