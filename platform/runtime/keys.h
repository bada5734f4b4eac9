// VB key codes and the shift mask, and their mapping from Qt key events.
#pragma once

#include <Qt>

class QKeyEvent;

namespace kx {

enum : int {
    vbKeyBack = 8,
    vbKeyTab = 9,
    vbKeyReturn = 13,
    vbKeyShift = 16,
    vbKeyControl = 17,
    vbKeyMenu = 18,  // Alt
    vbKeyPause = 19,
    vbKeyEscape = 27,
    vbKeySpace = 32,
    vbKeyPageUp = 33,
    vbKeyPageDown = 34,
    vbKeyEnd = 35,
    vbKeyHome = 36,
    vbKeyLeft = 37,
    vbKeyUp = 38,
    vbKeyRight = 39,
    vbKeyDown = 40,
    vbKeyInsert = 45,
    vbKeyDelete = 46,
    vbKey0 = 48,   // digits 48 to 57
    vbKey9 = 57,
    vbKeyA = 65,   // letters 65 to 90
    vbKeyZ = 90,
    vbKeyNumpad0 = 96,  // keypad digits 96 to 105
    vbKeyNumpad9 = 105,
    vbKeyMultiply = 106,
    vbKeyAdd = 107,
    vbKeySubtract = 109,
    vbKeyDecimal = 110,
    vbKeyDivide = 111,
    vbKeyF1 = 112,  // F1 to F12: 112 to 123
    vbKeyF2 = 113,
    vbKeyF3 = 114,
    vbKeyF4 = 115,
    vbKeyF5 = 116,
    vbKeyF6 = 117,
    vbKeyF7 = 118,
    vbKeyF8 = 119,
    vbKeyF9 = 120,
    vbKeyF10 = 121,
    vbKeyF11 = 122,
    vbKeyF12 = 123,
};

// Shift mask of KeyDown / MouseDown.
enum : int {
    vbShiftMask = 1,
    vbCtrlMask = 2,
    vbAltMask = 4,
};

// Mouse buttons of MouseDown.
enum : int {
    vbLeftButton = 1,
    vbRightButton = 2,
    vbMiddleButton = 4,
};

// VB key code of a Qt key (with the modifiers to tell keypad keys apart);
// 0 for keys without one.
int vbKeyCode(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
int vbKeyCode(const QKeyEvent* event);
// Shift mask of Qt modifiers.
int vbShift(Qt::KeyboardModifiers modifiers);
// The Qt key of a VB key code (tests that send key events); 0 when none.
int qtKey(int vbKeyCode);
// Button value of a Qt mouse button.
int vbButton(Qt::MouseButton button);

}  // namespace kx
