#include "core/modVirtualKeys.h"

#include <QStringList>

namespace {
struct KeyRow {
    int qtKey;
    bool keypad;
    int vk;
};

// Keys outside the letter, digit and function-key ranges. The first row of a code is the key
// that produces it without Shift (used for the way back).
constexpr KeyRow kKeys[] = {
    {Qt::Key_Backspace, false, 8},
    {Qt::Key_Tab, false, 9},
    {Qt::Key_Return, false, 13},
    {Qt::Key_Enter, true, 13},
    {Qt::Key_Pause, false, 19},
    {Qt::Key_CapsLock, false, 20},
    {Qt::Key_Escape, false, 27},
    {Qt::Key_Space, false, 32},
    {Qt::Key_PageUp, false, 33},
    {Qt::Key_PageDown, false, 34},
    {Qt::Key_End, false, 35},
    {Qt::Key_Home, false, 36},
    {Qt::Key_Left, false, 37},
    {Qt::Key_Up, false, 38},
    {Qt::Key_Right, false, 39},
    {Qt::Key_Down, false, 40},
    {Qt::Key_Print, false, 44},
    {Qt::Key_Insert, false, 45},
    {Qt::Key_Delete, false, 46},
    // Keypad with Num Lock off gives the navigation keys, as on the main block.
    {Qt::Key_PageUp, true, 33},
    {Qt::Key_PageDown, true, 34},
    {Qt::Key_End, true, 35},
    {Qt::Key_Home, true, 36},
    {Qt::Key_Left, true, 37},
    {Qt::Key_Up, true, 38},
    {Qt::Key_Right, true, 39},
    {Qt::Key_Down, true, 40},
    {Qt::Key_Insert, true, 45},
    {Qt::Key_Delete, true, 46},
    // Shifted digit row of the German keyboard.
    {Qt::Key_Equal, false, 48},
    {Qt::Key_Exclam, false, 49},
    {Qt::Key_QuoteDbl, false, 50},
    {Qt::Key_section, false, 51},
    {Qt::Key_Dollar, false, 52},
    {Qt::Key_Percent, false, 53},
    {Qt::Key_Ampersand, false, 54},
    {Qt::Key_Slash, false, 55},
    {Qt::Key_ParenLeft, false, 56},
    {Qt::Key_ParenRight, false, 57},
    {Qt::Key_Meta, false, 91},
    {Qt::Key_Menu, false, 93},
    {Qt::Key_0, true, 96},
    {Qt::Key_1, true, 97},
    {Qt::Key_2, true, 98},
    {Qt::Key_3, true, 99},
    {Qt::Key_4, true, 100},
    {Qt::Key_5, true, 101},
    {Qt::Key_6, true, 102},
    {Qt::Key_7, true, 103},
    {Qt::Key_8, true, 104},
    {Qt::Key_9, true, 105},
    {Qt::Key_Asterisk, true, 106},
    {Qt::Key_Plus, true, 107},
    {Qt::Key_Minus, true, 109},
    {Qt::Key_Comma, true, 110},
    {Qt::Key_Period, true, 110},
    {Qt::Key_Slash, true, 111},
    {Qt::Key_NumLock, false, 144},
    {Qt::Key_ScrollLock, false, 145},
    {Qt::Key_Shift, false, 16},
    {Qt::Key_Control, false, 17},
    {Qt::Key_Alt, false, 18},
    // Punctuation, German layout: each key with its shifted character.
    {Qt::Key_Udiaeresis, false, 186},
    {Qt::Key_Plus, false, 187},
    {Qt::Key_Asterisk, false, 187},
    {Qt::Key_Comma, false, 188},
    {Qt::Key_Semicolon, false, 188},
    {Qt::Key_Minus, false, 189},
    {Qt::Key_Underscore, false, 189},
    {Qt::Key_Period, false, 190},
    {Qt::Key_Colon, false, 190},
    {Qt::Key_NumberSign, false, 191},
    {Qt::Key_Apostrophe, false, 191},
    {Qt::Key_Odiaeresis, false, 192},
    {Qt::Key_ssharp, false, 219},
    {Qt::Key_Question, false, 219},
    {Qt::Key_Dead_Circumflex, false, 220},
    {Qt::Key_AsciiCircum, false, 220},
    {Qt::Key_degree, false, 220},
    {Qt::Key_Dead_Acute, false, 221},
    {Qt::Key_acute, false, 221},
    {Qt::Key_Dead_Grave, false, 221},
    {Qt::Key_QuoteLeft, false, 221},
    {Qt::Key_Adiaeresis, false, 222},
    {Qt::Key_Less, false, 226},
    {Qt::Key_Greater, false, 226},
    {Qt::Key_Bar, false, 226},
};

bool hasNumberName(int vk) {
    return vk == 6 || (vk >= 33 && vk <= 40) || vk == 45 || (vk >= 97 && vk <= 111) || (vk >= 186 && vk <= 192) ||
           (vk >= 219 && vk <= 226);
}
} // namespace

int VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (!keypad && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 65 + (qtKey - Qt::Key_A);
    if (!keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 48 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    for (const KeyRow& row : kKeys)
        if (row.qtKey == qtKey && row.keypad == keypad)
            return row.vk;
    // Keys that are only known without the keypad flag (or only with it) still count.
    for (const KeyRow& row : kKeys)
        if (row.qtKey == qtKey)
            return row.vk;
    return 0;
}

int QtKeyFromVirtualKey(int intKeyCode, bool* blnKeypad) {
    if (blnKeypad)
        *blnKeypad = false;
    if (intKeyCode >= 65 && intKeyCode <= 90)
        return Qt::Key_A + (intKeyCode - 65);
    if (intKeyCode >= 48 && intKeyCode <= 57)
        return Qt::Key_0 + (intKeyCode - 48);
    if (intKeyCode >= 112 && intKeyCode <= 135)
        return Qt::Key_F1 + (intKeyCode - 112);
    for (const KeyRow& row : kKeys) {
        if (row.vk == intKeyCode) {
            if (blnKeypad)
                *blnKeypad = row.keypad;
            return row.qtKey;
        }
    }
    return Qt::Key_unknown;
}

QString VirtualKeyName(int intKeyCode) {
    if ((intKeyCode >= 65 && intKeyCode <= 90) || (intKeyCode >= 48 && intKeyCode <= 57))
        return QString(QChar(intKeyCode));
    if (intKeyCode >= 112 && intKeyCode <= 123)
        return QStringLiteral("F%1").arg(intKeyCode - 111);
    if (intKeyCode == 19)
        return QStringLiteral("Pause");
    if (intKeyCode == 27)
        return QStringLiteral("Esc");
    if (hasNumberName(intKeyCode))
        return QString::number(intKeyCode);
    return QString();
}

bool IsGlobalCombination(int intKeyCode, bool blnControl, bool blnAlt, bool blnSuper) {
    return (blnControl || blnAlt || blnSuper) && !VirtualKeyName(intKeyCode).isEmpty();
}

QString ShortcutText(int intKeyCode, bool blnShift, bool blnControl, bool blnAlt, bool blnSuper) {
    QStringList parts;
    if (blnAlt)
        parts << QStringLiteral("Alt");
    if (blnControl)
        parts << QStringLiteral("Ctrl");
    if (blnShift)
        parts << QStringLiteral("Shift");
    if (blnSuper)
        parts << QStringLiteral("Super");
    const QString name = VirtualKeyName(intKeyCode);
    if (!name.isEmpty())
        parts << name;
    return parts.join(QStringLiteral(" + "));
}
