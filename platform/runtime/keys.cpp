/*
 * Translates keys, shift states and mouse buttons between Qt's values and the VB numbers, keeping
 * no state. Contiguous runs (digits, letters, function keys) are moved by an offset, the rest go
 * through a switch, and 0 stands for no counterpart. The way back through qtKey() loses the
 * keypad, which Qt reports as a modifier and not as part of the key.
 */
#include "platform/runtime/keys.h"

#include <QKeyEvent>

namespace kx {

int vbKeyCode(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Keypad and main digits share one Qt key, so only the modifier separates them: Key_5 becomes
    // 48 + 5 = 53, or 96 + 5 = 101 with KeypadModifier.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (keypad ? vbKeyNumpad0 : vbKey0) + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return vbKeyA + (key - Qt::Key_A);
    // F13 to F24 run on past the last named constant: F24 gives 112 + 23 = 135.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vbKeyF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return vbKeyBack;
    // Qt reports Shift+Tab as Key_Backtab; the Shift itself shows in vbShift().
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Pause: return vbKeyPause;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    // The operator codes belong to the keypad; the same character from the main keyboard gives 0.
    case Qt::Key_Asterisk: return keypad ? vbKeyMultiply : 0;
    case Qt::Key_Plus: return keypad ? vbKeyAdd : 0;
    case Qt::Key_Minus: return keypad ? vbKeySubtract : 0;
    case Qt::Key_Period: return keypad ? vbKeyDecimal : 0;
    case Qt::Key_Slash: return keypad ? vbKeyDivide : 0;
    default: return 0;
    }
}

int vbKeyCode(const QKeyEvent* event) {
    return event ? vbKeyCode(event->key(), event->modifiers()) : 0;
}

// The masks combine as bits: Shift with Alt gives 1 | 4 = 5. Meta and the keypad flag are dropped.
int vbShift(Qt::KeyboardModifiers modifiers) {
    int mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= vbShiftMask;
    if (modifiers & Qt::ControlModifier) mask |= vbCtrlMask;
    if (modifiers & Qt::AltModifier) mask |= vbAltMask;
    return mask;
}

// Where Qt keys share a code, one is picked: 13 gives Key_Return, not Key_Enter, and 101 gives
// Key_5 just as 53 does. An event meant to map back to 101 needs KeypadModifier added by the
// caller.
int qtKey(int code) {
    if (code >= vbKey0 && code <= vbKey9) return Qt::Key_0 + (code - vbKey0);
    if (code >= vbKeyA && code <= vbKeyZ) return Qt::Key_A + (code - vbKeyA);
    if (code >= vbKeyNumpad0 && code <= vbKeyNumpad9) return Qt::Key_0 + (code - vbKeyNumpad0);
    if (code >= vbKeyF1 && code <= vbKeyF1 + 23) return Qt::Key_F1 + (code - vbKeyF1);
    switch (code) {
    case vbKeyBack: return Qt::Key_Backspace;
    case vbKeyTab: return Qt::Key_Tab;
    case vbKeyReturn: return Qt::Key_Return;
    case vbKeyShift: return Qt::Key_Shift;
    case vbKeyControl: return Qt::Key_Control;
    case vbKeyMenu: return Qt::Key_Alt;
    case vbKeyPause: return Qt::Key_Pause;
    case vbKeyEscape: return Qt::Key_Escape;
    case vbKeySpace: return Qt::Key_Space;
    case vbKeyPageUp: return Qt::Key_PageUp;
    case vbKeyPageDown: return Qt::Key_PageDown;
    case vbKeyEnd: return Qt::Key_End;
    case vbKeyHome: return Qt::Key_Home;
    case vbKeyLeft: return Qt::Key_Left;
    case vbKeyUp: return Qt::Key_Up;
    case vbKeyRight: return Qt::Key_Right;
    case vbKeyDown: return Qt::Key_Down;
    case vbKeyInsert: return Qt::Key_Insert;
    case vbKeyDelete: return Qt::Key_Delete;
    case vbKeyMultiply: return Qt::Key_Asterisk;
    case vbKeyAdd: return Qt::Key_Plus;
    case vbKeySubtract: return Qt::Key_Minus;
    case vbKeyDecimal: return Qt::Key_Period;
    case vbKeyDivide: return Qt::Key_Slash;
    default: return 0;
    }
}

int vbButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
    }
}

}  // namespace kx
