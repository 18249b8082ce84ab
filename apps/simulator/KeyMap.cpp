/*
 * Translates GLFW key tokens to the codes that index the key table. Runs of keys that are
 * consecutive in both numberings are shifted by a constant, the rest are looked up in a short
 * table, and a key found in neither gives -1.
 */
#include "apps/simulator/KeyMap.h"

#include <GLFW/glfw3.h>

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

}  // namespace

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
