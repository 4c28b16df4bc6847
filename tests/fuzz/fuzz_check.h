// The fuzz targets' checks: a failed one names itself and aborts, which
// libFuzzer and the corpus replay both report as a failing input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition)                                                        \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__,  \
                         #condition);                                                \
            std::abort();                                                            \
        }                                                                            \
    } while (0)

// For the targets' own checking loops: they are not the code under test, and
// tracing every comparison in a loop over a frame or a grid costs more than
// the calls being fuzzed.
#if defined(__clang__)
#define FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_NO_COVERAGE
#endif

// Writes the input to a file of this process (in /dev/shm when there is one,
// so an execution does not wait for a disk) and returns its path, for the
// readers that take a path.
inline const char* write_fuzz_input(const char* name, const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = std::string(dir) + "/ripla_fuzz_" + std::to_string(getpid()) + "_" + name;
        std::atexit([] { unlink(path.c_str()); });
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    if (size > 0) FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
    return path.c_str();
}
