/*
 * Turns comma-separated key=value text into BoardSettings and answers whether the simulated board
 * refuses a display open. parse_board_settings works on a local copy starting from the defaults,
 * hands each value to parse_int, parse_refusals or parse_failures by key, and writes out only when
 * every setting parsed, so a failed parse leaves out as it was. A key given twice keeps its last
 * value: refuse and fail both restart their list and flags. board_refuses then scans the parsed
 * refusals.
 */
#include "platform/rast/board.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/rast/screen.h"

namespace rast {
namespace {

// Whole-string decimal integer within [lo, hi].
bool parse_int(std::string_view text, long long lo, long long hi, long long* out) {
    // Twenty characters are enough for any long long with its sign; an empty text is never a
    // number.
    if (text.empty() || text.size() > 20) return false;
    // strtoll needs a terminated string, which a view does not guarantee.
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // The whole text must be consumed and in range; strtoll would accept a leading space or '+',
    // so those are refused here ("+5" and " 5" fail, "-5" reaches the range check).
    if (errno != 0 || end != s.c_str() + s.size() || s[0] == ' ' || s[0] == '+') return false;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Each '+'-joined item is a resolution code, optionally ":2" or ":3"; without the colon the count
// stays 0, meaning any. "7:2+12" gives {7, 2} and {12, 0}; an empty item, such as from a trailing
// '+', fails.
bool parse_refusals(std::string_view text, std::vector<Refusal>* out) {
    out->clear();
    size_t start = 0;
    while (true) {
        size_t plus = text.find('+', start);
        std::string_view item = text.substr(start, plus == std::string_view::npos ? plus : plus - start);
        size_t colon = item.find(':');
        long long resolution = 0, buffers = 0;
        if (!parse_int(item.substr(0, colon), 0, 255, &resolution)) return false;
        int32_t w, h;
        // A code in 0..255 is kept only if resolution_size knows it.
        if (!resolution_size(int32_t(resolution), &w, &h)) return false;
        if (colon != std::string_view::npos && !parse_int(item.substr(colon + 1), 2, 3, &buffers))
            return false;
        out->push_back(Refusal{int32_t(resolution), int32_t(buffers)});
        if (plus == std::string_view::npos) return true;
        start = plus + 1;
    }
}

// Both flags are reset first, so only the listed failures hold: "query+state" sets both, and any
// other or empty item fails.
bool parse_failures(std::string_view text, BoardSettings* out) {
    out->fail_query = out->fail_state_size = false;
    size_t start = 0;
    while (true) {
        size_t plus = text.find('+', start);
        std::string_view item = text.substr(start, plus == std::string_view::npos ? plus : plus - start);
        if (item == "query") out->fail_query = true;
        else if (item == "state") out->fail_state_size = true;
        else return false;
        if (plus == std::string_view::npos) return true;
        start = plus + 1;
    }
}

}  // namespace

// Returns 1 after writing out, or 0 with one line in error.
int parse_board_settings(BoardSettings* out, const char* text, std::string* error) {
    BoardSettings board;
    std::string_view rest = text ? std::string_view(text) : std::string_view();
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // A trailing comma is refused here; an empty setting elsewhere fails below for lacking
        // '='.
        if (comma != std::string_view::npos && rest.empty()) {
            *error = "RIPLA_BOARD: empty setting after ','";
            return 0;
        }
        // Only the first '=' splits, so name=a=b sets the name to "a=b".
        size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            *error = "RIPLA_BOARD: setting '" + std::string(item) + "' has no '=value'";
            return 0;
        }
        std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
        long long v = 0;
        bool ok = true;
        const char* expected = "";
        if (key == "units") {
            ok = parse_int(value, 0, MAX_REPORTED_UNITS, &v);
            expected = "0 to 8";
            board.texture_units = int32_t(v);
        } else if (key == "type") {
            ok = parse_int(value, INT32_MIN, INT32_MAX, &v);
            expected = "an integer";
            board.board_type = int32_t(v);
        } else if (key == "name") {
            // Any characters but a comma, empty included.
            ok = value.size() <= MAX_NAME_LENGTH;
            expected = "at most 255 characters";
            board.name = std::string(value);
        } else if (key == "refuse") {
            ok = parse_refusals(value, &board.refusals);
            expected = "resolution codes 3, 7, 8, 12, 13 or 14, each optionally ':2' or ':3', joined by '+'";
        } else if (key == "fail") {
            ok = parse_failures(value, &board);
            expected = "query or state, joined by '+'";
        } else if (key == "texmem") {
            // Besides the range, the value must be a multiple of 8: 4194304 passes, 12 fails.
            ok = parse_int(value, 8, MAX_TEXTURE_MEMORY, &v) && v % 8 == 0;
            expected = "a multiple of 8 from 8 to 268435456";
            board.texture_memory = uint32_t(v);
        } else {
            *error = "RIPLA_BOARD: unknown setting '" + std::string(key) +
                     "' (known: units, type, name, refuse, fail, texmem)";
            return 0;
        }
        if (!ok) {
            *error = "RIPLA_BOARD: bad value '" + std::string(value) + "' for " + std::string(key) +
                     " (expected " + expected + ")";
            return 0;
        }
    }
    *out = std::move(board);
    return 1;
}

// A refusal with count 0 matches either count: refuse=7 refuses (7, 2) and (7, 3), while
// refuse=7:3 refuses only (7, 3).
bool board_refuses(const BoardSettings& board, int32_t resolution, int32_t color_buffers) {
    for (const Refusal& r : board.refusals)
        if (r.resolution == resolution && (r.color_buffers == 0 || r.color_buffers == color_buffers))
            return true;
    return false;
}

}  // namespace rast
