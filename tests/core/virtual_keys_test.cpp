/*
 * Tests the mapping from a Qt key and modifiers to the stored numeric key code and its display
 * name, the reverse mapping, and the text of a shortcut.
 */
#include "LkhTest.h"

#include "core/modVirtualKeys.h"

TEST(VirtualKeysTest, QtKeysGiveTheStoredCodesAndNames) {
    struct Row {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
        const char* name;
    };
    // Shift still gives the code of the key itself on the German layout: Shift+/ is the 7 key (55)
    // and Shift+! is the 1 key (49). The keypad modifier gives separate codes whose names are just
    // the number. F13, Delete, Space and Control have codes but no name.
    const Row rows[] = {
        {Qt::Key_F5, Qt::NoModifier, 116, "F5"},      {Qt::Key_F12, Qt::NoModifier, 123, "F12"},
        {Qt::Key_F13, Qt::NoModifier, 124, ""},       {Qt::Key_A, Qt::NoModifier, 65, "A"},
        {Qt::Key_Z, Qt::ShiftModifier, 90, "Z"},      {Qt::Key_7, Qt::NoModifier, 55, "7"},
        {Qt::Key_Slash, Qt::ShiftModifier, 55, "7"},  {Qt::Key_Exclam, Qt::ShiftModifier, 49, "1"},
        {Qt::Key_7, Qt::KeypadModifier, 103, "103"},  {Qt::Key_Slash, Qt::KeypadModifier, 111, "111"},
        {Qt::Key_Home, Qt::KeypadModifier, 36, "36"}, {Qt::Key_Pause, Qt::NoModifier, 19, "Pause"},
        {Qt::Key_Escape, Qt::NoModifier, 27, "Esc"},  {Qt::Key_Left, Qt::NoModifier, 37, "37"},
        {Qt::Key_Insert, Qt::NoModifier, 45, "45"},   {Qt::Key_Delete, Qt::NoModifier, 46, ""},
        {Qt::Key_Space, Qt::NoModifier, 32, ""},      {Qt::Key_Udiaeresis, Qt::NoModifier, 186, "186"},
        {Qt::Key_Less, Qt::NoModifier, 226, "226"},   {Qt::Key_Control, Qt::ControlModifier, 17, ""},
        {Qt::Key_unknown, Qt::NoModifier, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(VirtualKeyFromQtKey(row.key, row.mods), row.code);
        EXPECT_EQ(VirtualKeyName(row.code), QString::fromUtf8(row.name));
    }
}

// For each named code, the Qt key from QtKeyFromVirtualKey, together with the keypad flag it
// reports, must map back to the same code.
TEST(VirtualKeysTest, EveryNamedCodeLeadsBackToItsKey) {
    for (int code = 1; code < 256; ++code) {
        // 6 is a mouse button; 108 and 223 to 225 are keys a German keyboard does not have.
        if (VirtualKeyName(code).isEmpty() || code == 6 || code == 108 || (code >= 223 && code <= 225))
            continue;
        SCOPED_TRACE(code);
        bool keypad = false;
        const int key = QtKeyFromVirtualKey(code, &keypad);
        ASSERT_NE(key, Qt::Key_unknown);
        EXPECT_EQ(VirtualKeyFromQtKey(key, keypad ? Qt::KeypadModifier : Qt::NoModifier), code);
    }
}

// The arguments after the code are shift, ctrl and alt, but the text always reads Alt, Ctrl,
// Shift, then the key name. Code 0 gives only the modifiers, and a nameless code without modifiers
// gives an empty text.
TEST(VirtualKeysTest, ShortcutTextJoinsInFixedOrder) {
    EXPECT_EQ(ShortcutText(116, true, true, true), QStringLiteral("Alt + Ctrl + Shift + F5"));
    EXPECT_EQ(ShortcutText(116, true, true, false), QStringLiteral("Ctrl + Shift + F5"));
    EXPECT_EQ(ShortcutText(0, false, true, false), QStringLiteral("Ctrl"));
    EXPECT_EQ(ShortcutText(32, false, false, false), QString());
}
