// The browser page names each slot by the program it holds, and the shortcut actions that take
// the address from a browser name the same program.

#include "LkhTest.h"
#include "ScopedDesktopEntries.h"

#include "core/clsSettings.h"
#include "core/frmOptionen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
class OptionsBrowserNamesTest : public LkhTest {};

TEST_F(OptionsBrowserNamesTest, SlotsShowTheirProgramsNamesAndFollowTheBoxes) {
    const QString firefox = MakeTestProgram(tempPath(QStringLiteral("bin/firefox")));
    const QString chromium = MakeTestProgram(tempPath(QStringLiteral("bin/chromium")));
    const QString falkon = MakeTestProgram(tempPath(QStringLiteral("bin/falkon")));
    ScopedDesktopEntries entries(tempPath(QStringLiteral("xdg")),
                                 {{firefox, QStringLiteral("Firefox")}, {falkon, QStringLiteral("Falkon")}});
    cSettings->setStrInstallierteInternetExplorer(firefox);
    cSettings->setStrInstallierteNetscape(chromium); // no entry: the file's name
    cSettings->setStrInstallierteOpera(QString());

    frmOptionen dlg;
    const auto shown = [&dlg] {
        QStringList out;
        for (QWidget* w :
             std::initializer_list<QWidget*>{dlg.optBrowserStarteMitInternetExplorer, dlg.optBrowserStarteMitNetscape,
                                             dlg.optBrowserStarteMitOpera})
            out << static_cast<QRadioButton*>(w)->text();
        for (QLabel* l : {dlg.lblBezBrowserInstallierteInternetExplorer, dlg.lblBezBrowserInstallierteNetscape,
                          dlg.lblBezBrowserInstallierteOpera})
            out << l->text();
        for (int i = 0; i < 3; ++i)
            out << dlg.cboAddBookmarksGlobalKeysAktion->itemText(i);
        return out;
    };
    EXPECT_EQ(shown(), (QStringList{"Firefox", "chromium", "Browser 3", "Firefox", "chromium", "Browser 3",
                                    "URL von Firefox", "URL von chromium", "URL von Browser 3"}));
    // The other actions keep their texts.
    EXPECT_EQ(dlg.cboAddBookmarksGlobalKeysAktion->itemText(3), QStringLiteral("URL aus Zwischenablage"));

    // A program typed into a box renames its slot at once; emptied, the slot is a number again.
    dlg.txtBrowserInstallierteOpera->setText(falkon);
    dlg.txtBrowserInstallierteInternetExplorer->clear();
    EXPECT_EQ(shown(), (QStringList{"Browser 1", "chromium", "Falkon", "Browser 1", "chromium", "Falkon",
                                    "URL von Browser 1", "URL von chromium", "URL von Falkon"}));
}
} // namespace
