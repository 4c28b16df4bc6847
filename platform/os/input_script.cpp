/*
 * Parses an input script's text into a list of events, one line at a time. Each line is cut into
 * words, and blank and '#' lines are skipped. Every other line goes to parse_line, which looks the
 * first word up in the verb table, checks the argument count and converts keys, numbers, buttons
 * and answers. The first bad line stops parsing, clears the events already made and leaves its
 * number and message in the result.
 */
#include "platform/os/input_script.h"

#include <cctype>
#include <cstdio>

#include "platform/os/os.h"

namespace {

// Case folding for every comparison: verbs, key names, buttons and answers are all looked up in
// lower case.
std::string lower(std::string_view word) {
    std::string out(word);
    for (char& c : out) c = (char)std::tolower((unsigned char)c);
    return out;
}

// Concatenates error message pieces; taking views lets literals, script words and std::to_string
// results mix.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) out.append(part);
    return out;
}

// Words are views into line, so they stay valid only while the text given to parse_input_script
// does; runs of spaces or tabs yield no empty words.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Whole decimal number within [min, max]; 0 when the word is anything else.
int parse_number(int64_t* out, std::string_view word, int64_t min, int64_t max) {
    size_t i = 0;
    bool negative = false;
    if (!word.empty() && word[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i == word.size()) return 0;
    int64_t value = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return 0;
        value = value * 10 + (word[i] - '0');
        if (value > max - min) return 0;  // far out of range; stop before overflow
    }
    if (negative) value = -value;
    // Range is checked after the sign. With the coordinate range -32768 to 32767, '-32768' passes,
    // since 32768 is within max - min = 65535 and negates into range, while '40000' gets through
    // the loop but fails here.
    if (value < min || value > max) return 0;
    *out = value;
    return 1;
}

struct KeyName {
    const char* name;
    uint32_t code;
};
// Names are lower case because parse_key compares them against the folded word.
constexpr KeyName KEY_NAMES[] = {
    {"escape", VK_ESCAPE}, {"enter", VK_RETURN}, {"shift", VK_SHIFT}, {"ctrl", VK_CONTROL},
    {"left", VK_LEFT},
    {"up", VK_UP},         {"right", VK_RIGHT},  {"down", VK_DOWN},   {"home", VK_HOME},
    {"end", VK_END},       {"f1", VK_F1},        {"plus", VK_OEM_PLUS}, {"minus", VK_OEM_MINUS},
};

int parse_key(uint32_t* out, std::string_view word) {
    std::string name = lower(word);
    for (const KeyName& key : KEY_NAMES) {
        if (name == key.name) {
            *out = key.code;
            return 1;
        }
    }
    // A single letter maps to its upper-case character code, so 'q' and 'Q' both give 'Q'.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        *out = 'A' + (uint32_t)(name[0] - 'a');
        return 1;
    }
    // Hex codes need one or two digits after 0x: '0x1b' gives 27, while '0x' alone or '0x100' fall
    // through and fail; a code of 0 is refused below.
    if ((name.size() == 3 || name.size() == 4) && name[0] == '0' && name[1] == 'x') {
        uint32_t code = 0;
        for (size_t i = 2; i < name.size(); ++i) {
            char c = name[i];
            if (c >= '0' && c <= '9') code = code * 16 + (uint32_t)(c - '0');
            else if (c >= 'a' && c <= 'f') code = code * 16 + (uint32_t)(c - 'a' + 10);
            else return 0;
        }
        if (code == 0) return 0;
        *out = code;
        return 1;
    }
    return 0;
}

struct Verb {
    const char* name;
    const char* usage;
    size_t arguments;
};
constexpr Verb VERBS[] = {
    {"frames", "frames N", 1},          {"keydown", "keydown KEY", 1},
    {"keyup", "keyup KEY", 1},          {"key", "key KEY", 1},
    {"move", "move X Y", 2},            {"press", "press left|right X Y", 3},
    {"release", "release left|right X Y", 3}, {"answer", "answer ok|cancel", 1},
    {"close", "close", 0},              {"drop", "drop PATH", 1},
};

// Parses one line that is neither blank nor a comment; "" on success, else the error.
std::string parse_line(std::vector<ScriptEvent>* events, std::vector<std::string_view> words,
                       std::string_view content, int32_t line) {
    std::string verb_name = lower(words[0]);
    const Verb* verb = nullptr;
    for (const Verb& v : VERBS) {
        if (verb_name == v.name) verb = &v;
    }
    if (!verb) return join({"unknown command '", words[0], "'"});
    // drop is handled before the argument count check because its path may span any number of
    // words.
    if (verb_name == "drop") {
        // The path is the rest of the line, which may hold spaces.
        if (words.size() < 2) return "expected \"drop PATH\", got no path";
        // The words are views into content, so the pointer difference is where the path starts;
        // 'drop a b.txt  ' keeps 'a b.txt' once trailing blanks are cut.
        std::string_view rest = content.substr((size_t)(words[1].data() - content.data()));
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
        ScriptEvent event{};
        event.line = line;
        event.kind = ScriptEventKind::DROP;
        event.path = std::string(rest);
        events->push_back(event);
        return "";
    }
    // For example 'move 10' fails here with 'got 1 argument(s)'.
    if (words.size() - 1 != verb->arguments) {
        return join({"expected \"", verb->usage, "\", got ", std::to_string(words.size() - 1),
                     " argument(s)"});
    }

    ScriptEvent event{};
    event.line = line;
    // Empty for close, the only verb with no arguments.
    std::string_view arg = words.size() > 1 ? words[1] : std::string_view();

    if (verb_name == "frames") {
        int64_t frames = 0;
        // A leading '-' is caught before parse_number so the message calls it negative rather than
        // not a count.
        if (!arg.empty() && arg[0] == '-') return join({"negative frame count ", arg});
        if (!parse_number(&frames, arg, 0, INT32_MAX)) {
            return join({"'", arg, "' is not a frame count (a whole number, 0 or more)"});
        }
        event.kind = ScriptEventKind::FRAMES;
        event.frames = (int32_t)frames;
        events->push_back(event);
    } else if (verb_name == "keydown" || verb_name == "keyup" || verb_name == "key") {
        if (!parse_key(&event.key, arg)) {
            return join({"unknown key '", arg,
                         "' (Escape, Enter, Shift, Ctrl, Left, Up, Right, Down, Home, End, F1, Plus, "
                         "Minus, A-Z or 0x01-0xFF)"});
        }
        event.kind = verb_name == "keyup" ? ScriptEventKind::KEY_UP : ScriptEventKind::KEY_DOWN;
        events->push_back(event);
        // key emits the same event twice, down then up, with the same line number.
        if (verb_name == "key") {
            event.kind = ScriptEventKind::KEY_UP;
            events->push_back(event);
        }
    } else if (verb_name == "move" || verb_name == "press" || verb_name == "release") {
        size_t first = 1;
        if (verb_name == "move") {
            event.kind = ScriptEventKind::MOVE;
        } else {
            std::string button = lower(arg);
            if (button == "left") event.button = MouseButton::LEFT;
            else if (button == "right") event.button = MouseButton::RIGHT;
            else return join({"'", arg, "' is not a mouse button (left or right)"});
            event.kind = verb_name == "press" ? ScriptEventKind::PRESS : ScriptEventKind::RELEASE;
            // For press and release the button is words[1], so the coordinates start one word
            // later.
            first = 2;
        }
        int64_t xy[2];
        for (size_t i = 0; i < 2; ++i) {
            if (!parse_number(&xy[i], words[first + i], INT16_MIN, INT16_MAX)) {
                return join({"'", words[first + i],
                             "' is not a coordinate (a whole number from -32768 to 32767)"});
            }
        }
        event.x = (int32_t)xy[0];
        event.y = (int32_t)xy[1];
        events->push_back(event);
    } else if (verb_name == "answer") {
        std::string answer = lower(arg);
        if (answer == "ok") event.answer = IDOK;
        else if (answer == "cancel") event.answer = IDCANCEL;
        else return join({"'", arg, "' is not an answer (ok or cancel)"});
        event.kind = ScriptEventKind::ANSWER;
        events->push_back(event);
    } else {
        event.kind = ScriptEventKind::CLOSE;
        events->push_back(event);
    }
    return "";
}

}  // namespace

int parse_input_script(ScriptParse* out, std::string_view text) {
    out->events.clear();
    out->error_line = 0;
    out->error.clear();
    int32_t line = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view content = text.substr(start, end - start);
        start = end + 1;
        ++line;
        // Lines ending in CR LF lose the CR before splitting.
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        std::vector<std::string_view> words = split_words(content);
        // Any first word starting with '#' marks a comment, so '#frames 3' is skipped too; words
        // are never empty, so [0] exists.
        if (words.empty() || words[0][0] == '#') continue;
        std::string error = parse_line(&out->events, words, content, line);
        if (!error.empty()) {
            out->error_line = line;
            out->error = error;
            // No partial result: a failed parse leaves events empty.
            out->events.clear();
            return 0;
        }
    }
    return 1;
}
