#pragma once
// Key codes of the global shortcuts. The settings keep the numbers the program has always
// written (the Windows virtual-key codes: 65 "A", 116 F5, 186 the key right of "L" ...), so
// that existing settings files keep working; Qt's keys are translated here in both directions.

#include <QString>
#include <Qt>

// The code of a key as Qt reports it, 0 for keys without one. Keypad keys carry
// Qt::KeypadModifier. Punctuation keys are read as on a German keyboard (their shifted
// characters included), since with Shift held Qt reports the shifted character.
int VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The Qt key that produces a code without Shift (keypad keys: blnKeypad becomes true);
// Qt::Key_unknown for codes without a key.
int QtKeyFromVirtualKey(int intKeyCode, bool* blnKeypad = nullptr);

// The name shown for a code: the letter or digit, "F1" to "F12", "Pause", "Esc", the decimal
// number for the navigation, keypad and punctuation keys; "" for keys without a name.
QString VirtualKeyName(int intKeyCode);

// Whether a combination may be taken from the whole desktop: a key with a name, held with Ctrl,
// Alt or Super. A bare key or one with Shift alone (Esc, F5, Shift+A) would be taken away from
// every other program on the display, so such a combination is never taken, whatever the
// settings say.
bool IsGlobalCombination(int intKeyCode, bool blnControl, bool blnAlt, bool blnSuper);

// "Alt + Ctrl + Shift + Super + F5": the held modifiers in that order, then the key's name when it
// has one.
QString ShortcutText(int intKeyCode, bool blnShift, bool blnControl, bool blnAlt, bool blnSuper = false);
