/*
 * Checks that installing the Qt translations makes Qt's built-in button and file dialog texts
 * German. The fixture removes and deletes the installed translator after each test, so later tests
 * see Qt's untranslated texts again.
 */
#include "LkhTest.h"

#include "app/modMain.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTranslator>

namespace {

class QtTranslationsTest : public LkhTest {
protected:
    // The translator stays null when installation failed, so the guard skips both removal and
    // deletion.
    void TearDown() override {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        LkhTest::TearDown();
    }
    QTranslator* translator = nullptr;
};

// Qt's own dialogs and buttons speak German like the rest of the program.
TEST_F(QtTranslationsTest, QtsOwnDialogsAreGerman) {
    translator = InstallQtTranslations();
    ASSERT_NE(translator, nullptr) << "qtbase_de is missing (qt6-translations-l10n)";
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Speichern"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("Datei&name:"));
}

} // namespace
