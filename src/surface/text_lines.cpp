/*
 * Walks a text in memory line by line and word by word without copying it. A TextCursor hands out
 * TextLines, next_word and split_words cut those lines at blanks, and the parse functions accept a
 * word only when all of it is a number.
 */
#include "surface/text_lines.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

TextCursor text_cursor(const char* text, size_t size) {
    return {text, text, text + size, 0};
}

bool next_line(TextCursor& cursor, TextLine* line) {
    // A text ending in a line feed yields no empty line after it.
    if (cursor.at >= cursor.end) return false;
    const char* begin = cursor.at;
    const char* feed = (const char*)std::memchr(begin, '\n', (size_t)(cursor.end - begin));
    const char* end = feed ? feed : cursor.end;
    cursor.at = feed ? feed + 1 : cursor.end;
    // Only one carriage return before the feed is dropped: "a\r\nb" gives line "a" (1) and line
    // "b" (2).
    if (end > begin && end[-1] == '\r') --end;
    *line = {begin, end, ++cursor.line};
    return true;
}

bool next_word(TextWord* word, const char** at, const TextLine& line) {
    const char* p = *at;
    while (p < line.end && is_blank(*p)) ++p;
    if (p == line.end) {
        *at = p;
        return false;
    }
    const char* begin = p;
    while (p < line.end && !is_blank(*p)) ++p;
    *word = {begin, p};
    *at = p;
    return true;
}

int32_t split_words(TextWord* words, int32_t capacity, const TextLine& line) {
    int32_t count = 0;
    const char* at = line.begin;
    TextWord word;
    while (next_word(&word, &at, line)) {
        // Words past capacity are still counted, so a caller can tell a line of exactly one word
        // with a small array.
        if (count < capacity) words[count] = word;
        ++count;
    }
    return count;
}

bool word_is(const TextWord& word, const char* text) {
    const size_t length = std::strlen(text);
    // Lengths are compared first, so "vt" does not match "v".
    return (size_t)(word.end - word.begin) == length && std::memcmp(word.begin, text, length) == 0;
}

bool parse_number(double* value, const TextWord& word) {
    const char* begin = word.begin;
    if (begin < word.end && *begin == '+') ++begin;  // from_chars takes only a minus
    // After a dropped '+', a '-' would let "+-1" through to from_chars, so it is refused here.
    if (begin == word.end || (*begin == '-' && begin != word.begin)) return false;
#if defined(__EMSCRIPTEN__) && !defined(__cpp_lib_to_chars)
    // Emscripten's older libc++ reads no floating point with from_chars:
    // strtod on a copy, given only what from_chars would read (no hexadecimal,
    // infinity or NaN), both rounding correctly.
    char copy[64];
    const size_t length = (size_t)(word.end - begin);
    if (length >= sizeof copy) return false;
    for (const char* c = begin; c < word.end; ++c) {
        // Letters are refused, so no hexadecimal, "inf" or "nan" reaches strtod, matching what the
        // from_chars branch accepts.
        if (!std::strchr("0123456789.eE+-", *c)) return false;
    }
    std::memcpy(copy, begin, length);
    copy[length] = '\0';
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(copy, &end);
    return end == copy + length && errno != ERANGE && std::isfinite(*value);
#else
    const auto result = std::from_chars(begin, word.end, *value, std::chars_format::general);
    // isfinite refuses the infinity and NaN that from_chars can read; the pointer test refuses
    // trailing characters, as in "1.5x".
    return result.ec == std::errc() && result.ptr == word.end && std::isfinite(*value);
#endif
}

bool parse_integer(int64_t* value, const TextWord& word) {
    const char* begin = word.begin;
    if (begin < word.end && *begin == '+') ++begin;
    if (begin == word.end || (*begin == '-' && begin != word.begin)) return false;
    // Base 10; a value beyond int64_t gives result_out_of_range and so false.
    const auto result = std::from_chars(begin, word.end, *value);
    return result.ec == std::errc() && result.ptr == word.end;
}
