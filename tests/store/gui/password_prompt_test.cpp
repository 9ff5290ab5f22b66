/*
 * Drives frmGetPassword modally, typing 26 letters and then clicking OK or Cancel, and checks that
 * OK keeps only the first 20 letters.
 */
#include "LkhTest.h"

#include "core/gui/frmGetPassword.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using PasswordPromptTest = LkhTest;

TEST_F(PasswordPromptTest, TakesAtMostTwentyCharactersAndReportsCancel) {
    struct Row {
        const char* name;
        bool cancel;
    };
    for (const Row& r : {Row{"ok", false}, Row{"cancel", true}}) {
        SCOPED_TRACE(r.name);
        frmGetPassword dlg;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Kennwort eingeben"));
        EXPECT_TRUE(dlg.lblMessage->text().startsWith(QStringLiteral("Diese Datenbank ist gegen unberechtigten Zugriff")));
        EXPECT_EQ(dlg.txtKennwort->echoMode(), QLineEdit::Password);
        // The zero-delay timer fires only once exec runs its event loop, so typing and clicking
        // happen while the dialog is modal.
        QTimer::singleShot(0, &dlg, [&] {
            QTest::keyClicks(dlg.txtKennwort, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
            (r.cancel ? dlg.cmdAbbrechen : dlg.cmdOK)->click();
        });
        dlg.exec();
        // Cancel sets blnCancel and leaves strKennwort empty.
        EXPECT_EQ(dlg.blnCancel, r.cancel);
        EXPECT_EQ(dlg.strKennwort, r.cancel ? QString() : QStringLiteral("abcdefghijklmnopqrst"));
    }
}
