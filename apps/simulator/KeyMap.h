#pragma once

#include <string>

namespace ORVEX::simulator {

// Virtual-key codes of the keys the simulator reacts to. The key table is indexed by these
// codes: letters and main-keyboard digits are their upper-case ASCII codes.
namespace vk {
constexpr int kShift = 0x10;
constexpr int kEscape = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kDigit0 = 0x30;
constexpr int kC = 0x43;
constexpr int kI = 0x49;
constexpr int kF1 = 0x70;
constexpr int kF12 = 0x7B;
constexpr int kLeft = 0x25;
constexpr int kRight = 0x27;
constexpr int kNumpadPlus = 0x6B;
constexpr int kNumpadMinus = 0x6D;
constexpr int kPlus = 0xBB;   // the key with = and +
constexpr int kMinus = 0xBD;  // the key with - and _
}  // namespace vk

// Size of the key-down table (one entry per virtual-key code).
constexpr int kKeyCount = 256;

// Maps a GLFW key token to its virtual-key code 0 .. 255. Returns -1 for keys without one
// (they are not entered into the key table). Both Shift keys map to the one Shift code; the
// keypad digits keep codes of their own, so they are not digit keys.
int virtualKeyFromGlfw(int glfwKey);

// Maps the name a web page gives a key (KeyboardEvent.code: "KeyC", "Digit2", "Numpad2",
// "ShiftLeft", "F12", ...) to the virtual-key code the native window gives the same key, by way
// of its GLFW token. The names are of the key's place on the keyboard, not of the character it
// types, as GLFW's tokens are. Returns -1 for keys without a code.
int virtualKeyFromDomCode(const std::string& code);

}  // namespace ORVEX::simulator
