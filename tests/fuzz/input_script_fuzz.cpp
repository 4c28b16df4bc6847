// The input script parser on arbitrary text. A script that parses gives
// events whose values lie in their documented ranges, in line order; one
// that does not names a line that exists and says what is wrong. Words
// match without regard to case, so the text in capitals parses the same.
#include <string>
#include <string_view>

#include "platform/os/input_script.h"
#include "platform/os/os.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void check_parse(const ScriptParse& parse, int result, int32_t lines) {
    FUZZ_CHECK(result == 0 || result == 1);
    if (result == 0) {
        FUZZ_CHECK(parse.error_line >= 1 && parse.error_line <= lines);
        FUZZ_CHECK(!parse.error.empty());
        return;
    }
    FUZZ_CHECK(parse.error_line == 0);
    // Starting at 1 means the first event's line must also be at least 1.
    int32_t previous_line = 1;
    for (const ScriptEvent& e : parse.events) {
        FUZZ_CHECK(e.line >= previous_line && e.line <= lines);
        previous_line = e.line;
        switch (e.kind) {
        case ScriptEventKind::FRAMES:
            FUZZ_CHECK(e.frames >= 0);
            break;
        case ScriptEventKind::KEY_DOWN:
        case ScriptEventKind::KEY_UP:
            FUZZ_CHECK(e.key >= 0x01 && e.key <= 0xff);
            break;
        case ScriptEventKind::MOVE:
        case ScriptEventKind::PRESS:
        case ScriptEventKind::RELEASE:
            // Coordinates must fit in a signed 16-bit value; MOVE carries no button, so only PRESS
            // and RELEASE are held to left or right.
            FUZZ_CHECK(e.x >= -32768 && e.x <= 32767 && e.y >= -32768 && e.y <= 32767);
            FUZZ_CHECK(e.kind == ScriptEventKind::MOVE || e.button == MouseButton::LEFT ||
                       e.button == MouseButton::RIGHT);
            break;
        case ScriptEventKind::ANSWER:
            FUZZ_CHECK(e.answer == IDOK || e.answer == IDCANCEL);
            break;
        case ScriptEventKind::CLOSE:
            break;
        case ScriptEventKind::DROP:
            // The rest of one line, without its blanks at either end.
            FUZZ_CHECK(!e.path.empty() && e.path.find('\n') == std::string::npos);
            FUZZ_CHECK(e.path.front() != ' ' && e.path.front() != '\t');
            FUZZ_CHECK(e.path.back() != ' ' && e.path.back() != '\t');
            break;
        default:
            FUZZ_CHECK(!"unknown event kind");
        }
    }
}

// Events are compared pairwise by kind and line, then by the fields their kind carries. CLOSE and
// DROP fall to the default, so their paths are not compared.
bool same_events(const ScriptParse& a, const ScriptParse& b) {
    if (a.events.size() != b.events.size()) return false;
    for (size_t i = 0; i < a.events.size(); ++i) {
        const ScriptEvent& x = a.events[i];
        const ScriptEvent& y = b.events[i];
        if (x.kind != y.kind || x.line != y.line) return false;
        switch (x.kind) {
        case ScriptEventKind::FRAMES:
            if (x.frames != y.frames) return false;
            break;
        case ScriptEventKind::KEY_DOWN:
        case ScriptEventKind::KEY_UP:
            if (x.key != y.key) return false;
            break;
        case ScriptEventKind::PRESS:
        case ScriptEventKind::RELEASE:
            if (x.button != y.button) return false;
            // PRESS and RELEASE compare their coordinates as well as their button.
            [[fallthrough]];
        case ScriptEventKind::MOVE:
            if (x.x != y.x || x.y != y.y) return false;
            break;
        case ScriptEventKind::ANSWER:
            if (x.answer != y.answer) return false;
            break;
        default:
            break;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // One more than the count of '\n', so an empty input has 1 line and "a\nb\n" has 3, the last
    // one empty but still nameable by an error.
    int32_t lines = 1;
    for (char c : text) lines += c == '\n';

    ScriptParse parse;
    const int result = parse_input_script(&parse, text);
    check_parse(parse, result, lines);

    // Only a to z change, byte for byte, so length and line breaks stay put and the same error
    // line can be required.
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    ScriptParse upper_parse;
    const int upper_result = parse_input_script(&upper_parse, upper);
    // Result, error line and events must all match the original parse.
    FUZZ_CHECK(upper_result == result);
    FUZZ_CHECK(upper_parse.error_line == parse.error_line);
    FUZZ_CHECK(same_events(parse, upper_parse));
    return 0;
}
