// Lines and white-space separated words of a text held in memory, for the
// readers of outside formats: each word keeps its place in the text, so an
// error can name its line and a writer can replace exactly its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextCursor {
    const char* text;  // start of the whole text
    const char* at;    // start of the next line
    const char* end;
    int32_t line;      // 1-based number of the line last returned, 0 before the first
};

struct TextLine {
    const char* begin;
    const char* end;   // before the line feed and a carriage return in front of it
    int32_t number;
};

struct TextWord {
    const char* begin;
    const char* end;
};

TextCursor text_cursor(const char* text, size_t size);
// The next line, empty or not; false at the end of the text.
bool next_line(TextCursor& cursor, TextLine* line);
// The first word of `line` at or after *at, and *at moved past it; false
// when only white space is left.
bool next_word(TextWord* word, const char** at, const TextLine& line);
// Words on the line, up to `capacity` of them stored; returns how many there
// are in all.
int32_t split_words(TextWord* words, int32_t capacity, const TextLine& line);

bool word_is(const TextWord& word, const char* text);
// A whole word as a finite decimal number or integer; anything else in the
// word fails it.
bool parse_number(double* value, const TextWord& word);
bool parse_integer(int64_t* value, const TextWord& word);
