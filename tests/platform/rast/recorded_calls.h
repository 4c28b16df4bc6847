// The library calls of a recording file (format in platform/rast/recording.h),
// for tests that check what a run asked of the library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rast/recording.h"

struct RecordedCall {
    uint32_t op;
    std::vector<uint32_t> words;  // the payload's whole 32-bit words
};

// Every record after the header; none when the file cannot be read.
inline std::vector<RecordedCall> read_recorded_calls(const std::string& path) {
    std::vector<RecordedCall> calls;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return calls;
    std::vector<uint8_t> data;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    for (size_t at = rast::rec::HEADER_BYTES; at + 8 <= data.size();) {
        uint32_t op, size;
        std::memcpy(&op, &data[at], 4);
        std::memcpy(&size, &data[at + 4], 4);
        RecordedCall call{op, {}};
        for (uint32_t i = 0; i + 4 <= size && at + 8 + i + 4 <= data.size(); i += 4) {
            uint32_t word;
            std::memcpy(&word, &data[at + 8 + i], 4);
            call.words.push_back(word);
        }
        calls.push_back(call);
        at += 8 + size;
    }
    return calls;
}
