/*
 * Turns a numeric key code into display text. Runs of consecutive codes are computed by
 * arithmetic, the remaining known codes are looked up in a switch, and any other number falls
 * through to a generic name. The result depends on the number alone, so the active keyboard layout
 * never changes it, and the `Key` overload in the header casts and ends up here.
 */
#include "engine/input/keys.h"

namespace engine {

std::string key_name(int key) {
    // The offset from the first code of the run picks the letter: 4 gives "A", and 26 gives 'A' +
    // 22, "W".
    if (key >= 4 && key <= 29) return std::string(1, static_cast<char>('A' + key - 4));
    if (key >= 30 && key <= 38) return std::string(1, static_cast<char>('1' + key - 30));
    // Zero comes after nine in the key codes, so the formula above would yield ':' for 39.
    if (key == 39) return "0";
    // Built with append: GCC 12 warns falsely about "literal" + std::string temporaries.
    if (key >= 58 && key <= 69) return std::string("F").append(std::to_string(key - 57));
    // 89 gives "Keypad 1" and 97 gives "Keypad 9"; 98 is the keypad zero and has its own case,
    // since this formula would make it "Keypad 10".
    if (key >= 89 && key <= 97) return std::string("Keypad ").append(std::to_string(key - 88));
    switch (key) {
        case 40:
            return "Return";
        case 41:
            return "Escape";
        case 42:
            return "Backspace";
        case 43:
            return "Tab";
        case 44:
            return "Space";
        case 45:
            return "-";
        case 46:
            return "=";
        case 47:
            return "[";
        case 48:
            return "]";
        case 49:
            return "\\";
        case 50:
            return "#";
        case 51:
            return ";";
        case 52:
            return "'";
        case 53:
            return "`";
        case 54:
            return ",";
        case 55:
            return ".";
        case 56:
            return "/";
        case 57:
            return "CapsLock";
        case 70:
            return "PrintScreen";
        case 71:
            return "ScrollLock";
        case 72:
            return "Pause";
        case 73:
            return "Insert";
        case 74:
            return "Home";
        case 75:
            return "PageUp";
        case 76:
            return "Delete";
        case 77:
            return "End";
        case 78:
            return "PageDown";
        case 79:
            return "Right";
        case 80:
            return "Left";
        case 81:
            return "Down";
        case 82:
            return "Up";
        case 83:
            return "Numlock";
        case 84:
            return "Keypad /";
        case 85:
            return "Keypad *";
        case 86:
            return "Keypad -";
        case 87:
            return "Keypad +";
        case 88:
            return "Keypad Enter";
        case 98:
            return "Keypad 0";
        case 99:
            return "Keypad .";
        case 224:
            return "Left Ctrl";
        case 225:
            return "Left Shift";
        case 226:
            return "Left Alt";
        case 227:
            return "Left GUI";
        case 228:
            return "Right Ctrl";
        case 229:
            return "Right Shift";
        case 230:
            return "Right Alt";
        case 231:
            return "Right GUI";
        default:
            // Also reached by `Key::None` ("Key 0"), negative numbers and gaps such as 100 ("Key
            // 100"), so the result is never empty.
            return "Key " + std::to_string(key);
    }
}

}  // namespace engine
