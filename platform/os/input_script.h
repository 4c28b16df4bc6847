// Input scripts: a text file of input events replayed as window messages
// between frames, so a run can be driven without a keyboard or mouse.
//
// One event per line; blank lines and lines whose first non-blank character
// is '#' are ignored. Words are separated by spaces or tabs, and every word
// (verbs, key names, button names, answers, the 0x prefix and hex digits) is
// matched without regard to case, so "key escape" and "KEY Escape" are the
// same line.
//
//   frames N                 let N frames be drawn before the next event (N >= 0)
//   keydown KEY | keyup KEY  a key press or release
//   key KEY                  a press followed by a release
//   move X Y                 cursor to X, Y and a mouse-move message
//   press left|right X Y     cursor to X, Y and a button-down message
//   release left|right X Y   cursor to X, Y and a button-up message
//   answer ok|cancel         the answer of the next message box
//   close                    the system's close request (as Alt+F4)
//   drop PATH                a file dropped on the window; PATH is the rest of
//                            the line, spaces inside it kept
//
// KEY is Escape, Enter, Shift, Ctrl, Left, Up, Right, Down, Home, End, F1, Plus,
// Minus (the main keyboard's plus and minus), a letter A to Z, or a code
// 0xN / 0xNN from 0x01 to 0xFF. X and Y are pixels of the presented image,
// whole numbers from -32768 to 32767 (they travel in 16 bits).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ScriptEventKind { FRAMES, KEY_DOWN, KEY_UP, MOVE, PRESS, RELEASE, ANSWER, CLOSE, DROP };
enum class MouseButton { LEFT, RIGHT };

struct ScriptEvent {
    ScriptEventKind kind;
    int32_t line;         // 1-based line of the script it came from
    int32_t frames;       // FRAMES: frames to wait, >= 0
    uint32_t key;         // KEY_DOWN, KEY_UP: virtual-key code
    MouseButton button;   // PRESS, RELEASE
    int32_t x, y;         // MOVE, PRESS, RELEASE: image pixels
    int answer;           // ANSWER: IDOK or IDCANCEL
    std::string path;     // DROP: the dropped file
};

struct ScriptParse {
    std::vector<ScriptEvent> events;  // "key" comes out as KEY_DOWN then KEY_UP
    int32_t error_line;               // 1-based; 0 when the text parsed
    std::string error;                // what is wrong on that line
};

// 1 when every line parsed; else 0, with the first bad line and why in out.
int parse_input_script(ScriptParse* out, std::string_view text);
