/*
 * Turns SDL key codes into the program's virtual-key codes. Letters, digits, F1–F12 and keypad
 * digits are worked out as offsets from a range start. Every other key is looked up in a fixed
 * table, and keys in neither give 0.
 */
#include "platform/os/sdl_keymap.h"

#include "platform/os/os.h"

namespace {

// One table row: an SDL key and the virtual key it becomes. Several SDL keys may share one code.
struct KeyPair {
    SDL_Keycode sdl;
    uint32_t code;
};

// Keys with a fixed code; letters, digits and function keys are ranges below.
constexpr KeyPair KEYS[] = {
    {SDLK_BACKSPACE, 0x08},    {SDLK_TAB, 0x09},          {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN}, {SDLK_LSHIFT, VK_SHIFT},  {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, 0x11},        {SDLK_RCTRL, 0x11},        {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12},         {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},
    {SDLK_ESCAPE, VK_ESCAPE},  {SDLK_SPACE, 0x20},        {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},     {SDLK_END, VK_END},        {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},      {SDLK_UP, VK_UP},          {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},      {SDLK_INSERT, 0x2D},       {SDLK_DELETE, 0x2E},
    {SDLK_KP_MULTIPLY, 0x6A},  {SDLK_KP_PLUS, VK_ADD},    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, 0x6E},    {SDLK_KP_DIVIDE, 0x6F},    {SDLK_SEMICOLON, 0xBA},
    // The main keyboard's '=' key carries '+', so both name the plus key.
    {SDLK_EQUALS, VK_OEM_PLUS}, {SDLK_PLUS, VK_OEM_PLUS}, {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, VK_OEM_MINUS}, {SDLK_PERIOD, 0xBE},      {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0},    {SDLK_LEFTBRACKET, 0xDB},  {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

}  // namespace

uint32_t sdl_virtual_key(SDL_Keycode key) {
    // For example, SDLK_c is two past SDLK_a, so it gives 'A' + 2, the upper-case 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (uint32_t)(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (uint32_t)(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (uint32_t)(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + (uint32_t)(key - SDLK_KP_1);
    // Keypad 0 lies outside the KP_1..KP_9 range above, so it is tested on its own.
    if (key == SDLK_KP_0) return 0x60;
    // A linear search; the first matching row wins.
    for (const KeyPair& pair : KEYS) {
        if (pair.sdl == key) return pair.code;
    }
    return 0;
}
