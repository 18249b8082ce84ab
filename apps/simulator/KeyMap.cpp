#include "apps/simulator/KeyMap.h"

// Only the key tokens are used here, so no OpenGL header comes with GLFW's (the web build
// takes the tokens from Emscripten's copy of the header).
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstring>
#include <string>

namespace ORVEX::simulator {

namespace {

// One row of the lookup table. Several GLFW keys may share a virtual key, so the mapping cannot be
// reversed.
struct KeyPair {
    int glfwKey;
    int virtualKey;
};

// Keys whose GLFW token differs from the virtual-key code. Letters, digits and the space bar
// are handled before the table: their tokens already are their codes.
constexpr KeyPair kKeyPairs[] = {
    {GLFW_KEY_ESCAPE, vk::kEscape},
    {GLFW_KEY_ENTER, 0x0D},
    {GLFW_KEY_TAB, 0x09},
    {GLFW_KEY_BACKSPACE, 0x08},
    {GLFW_KEY_INSERT, 0x2D},
    {GLFW_KEY_DELETE, 0x2E},
    {GLFW_KEY_RIGHT, 0x27},
    {GLFW_KEY_LEFT, 0x25},
    {GLFW_KEY_DOWN, 0x28},
    {GLFW_KEY_UP, 0x26},
    {GLFW_KEY_PAGE_UP, 0x21},
    {GLFW_KEY_PAGE_DOWN, 0x22},
    {GLFW_KEY_HOME, 0x24},
    {GLFW_KEY_END, 0x23},
    {GLFW_KEY_CAPS_LOCK, 0x14},
    {GLFW_KEY_PAUSE, 0x13},
    {GLFW_KEY_LEFT_SHIFT, vk::kShift},
    {GLFW_KEY_RIGHT_SHIFT, vk::kShift},
    {GLFW_KEY_LEFT_CONTROL, 0x11},
    {GLFW_KEY_RIGHT_CONTROL, 0x11},
    {GLFW_KEY_LEFT_ALT, 0x12},
    {GLFW_KEY_RIGHT_ALT, 0x12},
    {GLFW_KEY_KP_MULTIPLY, 0x6A},
    {GLFW_KEY_KP_ADD, 0x6B},
    {GLFW_KEY_KP_SUBTRACT, 0x6D},
    {GLFW_KEY_KP_DECIMAL, 0x6E},
    {GLFW_KEY_EQUAL, vk::kPlus},
    {GLFW_KEY_MINUS, vk::kMinus},
    {GLFW_KEY_KP_DIVIDE, 0x6F},
};

struct CodePair {
    const char* code;
    int glfwKey;
};

// The page's key names (KeyboardEvent.code) of the keys that are not a letter, a digit or a
// function key, with their GLFW tokens.
constexpr CodePair kCodePairs[] = {
    {"Space", GLFW_KEY_SPACE},
    {"Escape", GLFW_KEY_ESCAPE},
    {"Enter", GLFW_KEY_ENTER},
    {"Tab", GLFW_KEY_TAB},
    {"Backspace", GLFW_KEY_BACKSPACE},
    {"Insert", GLFW_KEY_INSERT},
    {"Delete", GLFW_KEY_DELETE},
    {"ArrowRight", GLFW_KEY_RIGHT},
    {"ArrowLeft", GLFW_KEY_LEFT},
    {"ArrowDown", GLFW_KEY_DOWN},
    {"ArrowUp", GLFW_KEY_UP},
    {"PageUp", GLFW_KEY_PAGE_UP},
    {"PageDown", GLFW_KEY_PAGE_DOWN},
    {"Home", GLFW_KEY_HOME},
    {"End", GLFW_KEY_END},
    {"CapsLock", GLFW_KEY_CAPS_LOCK},
    {"Pause", GLFW_KEY_PAUSE},
    {"ShiftLeft", GLFW_KEY_LEFT_SHIFT},
    {"ShiftRight", GLFW_KEY_RIGHT_SHIFT},
    {"ControlLeft", GLFW_KEY_LEFT_CONTROL},
    {"ControlRight", GLFW_KEY_RIGHT_CONTROL},
    {"AltLeft", GLFW_KEY_LEFT_ALT},
    {"AltRight", GLFW_KEY_RIGHT_ALT},
    {"NumpadMultiply", GLFW_KEY_KP_MULTIPLY},
    {"NumpadAdd", GLFW_KEY_KP_ADD},
    {"NumpadSubtract", GLFW_KEY_KP_SUBTRACT},
    {"NumpadDecimal", GLFW_KEY_KP_DECIMAL},
    {"NumpadDivide", GLFW_KEY_KP_DIVIDE},
    {"Equal", GLFW_KEY_EQUAL},
    {"Minus", GLFW_KEY_MINUS},
};

// The number of one or two digits (no leading zero) that follows `prefix` in `code` when it
// is within first .. last, else -1.
int numberAfter(const std::string& code, const char* prefix, int first, int last) {
    const size_t length = std::strlen(prefix);
    if (code.compare(0, length, prefix) != 0 || code.size() == length || code.size() > length + 2 ||
        (code.size() == length + 2 && code[length] == '0')) {
        return -1;
    }
    int number = 0;
    for (size_t i = length; i < code.size(); ++i) {
        if (code[i] < '0' || code[i] > '9') {
            return -1;
        }
        number = number * 10 + (code[i] - '0');
    }
    return number >= first && number <= last ? number : -1;
}

// The GLFW token of the key the page names `code`, or GLFW_KEY_UNKNOWN.
int glfwKeyFromDomCode(const std::string& code) {
    if (code.size() == 4 && code.compare(0, 3, "Key") == 0 && code[3] >= 'A' && code[3] <= 'Z') {
        return GLFW_KEY_A + (code[3] - 'A');
    }
    if (const int digit = numberAfter(code, "Digit", 0, 9); digit >= 0) {
        return GLFW_KEY_0 + digit;
    }
    if (const int digit = numberAfter(code, "Numpad", 0, 9); digit >= 0) {
        return GLFW_KEY_KP_0 + digit;
    }
    if (const int number = numberAfter(code, "F", 1, 24); number >= 1) {
        return GLFW_KEY_F1 + (number - 1);
    }
    for (const CodePair& pair : kCodePairs) {
        if (code == pair.code) {
            return pair.glfwKey;
        }
    }
    return GLFW_KEY_UNKNOWN;
}

}  // namespace

int virtualKeyFromDomCode(const std::string& code) {
    const int glfwKey = glfwKeyFromDomCode(code);
    return glfwKey == GLFW_KEY_UNKNOWN ? -1 : virtualKeyFromGlfw(glfwKey);
}

int virtualKeyFromGlfw(int glfwKey) {
    if ((glfwKey >= GLFW_KEY_A && glfwKey <= GLFW_KEY_Z) ||
        (glfwKey >= GLFW_KEY_0 && glfwKey <= GLFW_KEY_9) || glfwKey == GLFW_KEY_SPACE) {
        return glfwKey;
    }
    if (glfwKey >= GLFW_KEY_F1 && glfwKey <= GLFW_KEY_F24) {
        // GLFW_KEY_F12 gives 0x70 + 11 = 0x7B, which is vk::kF12.
        return vk::kF1 + (glfwKey - GLFW_KEY_F1);
    }
    if (glfwKey >= GLFW_KEY_KP_0 && glfwKey <= GLFW_KEY_KP_9) {
        // Keypad 5 becomes 0x65 while the main-keyboard 5 is 0x35, so the keypad does not select
        // robots.
        return 0x60 + (glfwKey - GLFW_KEY_KP_0);
    }
    for (const KeyPair& pair : kKeyPairs) {
        if (pair.glfwKey == glfwKey) {
            return pair.virtualKey;
        }
    }
    return -1;
}

}  // namespace ORVEX::simulator
