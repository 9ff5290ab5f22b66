// "Aufrufen mit" names the browser slots by the programs they hold, as the options do, and the
// import and export menus name the file formats as a Linux user knows them.

#include "../TreeTestSupport.h"
#include "ScopedDesktopEntries.h"
#include "mainwindow_fixture.h"

#include "core/clsSettings.h"
#include "tree/ctlBaumstruktur.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {
class BrowserSlotMenuTest : public StoreTest {
protected:
    void TearDown() override {
        delete ctl;
        StoreTest::TearDown();
    }
    // The visible entries of "Aufrufen mit" as the menu shows them (without their access keys),
    // "(aus)" after a disabled one.
    QStringList openWith() {
        ctl->ShowPopupMenu();
        QStringList out;
        for (QAction* a : ctl->mnuPÖffnenMit->actions())
            if (a->isVisible())
                out << a->iconText() + (a->isEnabled() ? QString() : QStringLiteral(" (aus)"));
        ctl->mnuPopup->close();
        return out;
    }
    ctlBaumstruktur* ctl = nullptr;
};

TEST_F(BrowserSlotMenuTest, OpenWithNamesTheProgramsTheSlotsHold) {
    const QString firefox = MakeTestProgram(tempPath(QStringLiteral("bin/firefox-esr")));
    const QString chromium = MakeTestProgram(tempPath(QStringLiteral("bin/chromium")));
    ScopedDesktopEntries entries(tempPath(QStringLiteral("xdg")),
                                 {{firefox, QStringLiteral("Firefox ESR")}, {chromium, QStringLiteral("Chromium")}});
    cSettings->setStrInstallierteInternetExplorer(firefox);
    cSettings->setStrInstallierteNetscape(QString());
    cSettings->setStrInstallierteOpera(tempPath(QStringLiteral("bin/vivaldi")));
    const long b = bookmark(1, QStringLiteral("B"));
    ctl = new ctlBaumstruktur;
    ctl->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctl));
    ASSERT_TRUE(ctl->LoadTree());
    ctl->SelectEntry(b);
    EXPECT_EQ(openWith(), (QStringList{"Standardbrowser\tUmschalt+F1", "Firefox ESR\tUmschalt+F2",
                                       "Browser 2\tUmschalt+F3 (aus)", "vivaldi\tUmschalt+F4"}));

    // Another program put into a slot in the options is named the next time the menu opens.
    cSettings->setStrInstallierteNetscape(chromium);
    cSettings->setStrInstallierteOpera(QString());
    EXPECT_EQ(openWith(), (QStringList{"Standardbrowser\tUmschalt+F1", "Firefox ESR\tUmschalt+F2",
                                       "Chromium\tUmschalt+F3", "Browser 3\tUmschalt+F4 (aus)"}));
}

TEST_F(MainWindowTest, ImportAndExportMenusNameTheFileFormats) {
    create();
    const auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << a->text();
        return out;
    };
    for (QMenu* menu : {win->mnuDImport, win->mnuDExport}) {
        SCOPED_TRACE(menu->objectName().toStdString());
        const QStringList shown = texts(menu);
        EXPECT_TRUE(shown.contains(QStringLiteral("HTML-Lesezeichendatei (Firefox, Chromium, &Netscape)")));
        EXPECT_TRUE(shown.contains(QStringLiteral("&Opera-Hotlist (.adr)")));
        EXPECT_TRUE(shown.contains(QStringLiteral("Ordner mit &Internetverknüpfungen (.url)")));
        for (const QString& t : shown)
            EXPECT_FALSE(t.contains(QStringLiteral("Internet Explorer")) || t.contains(QStringLiteral("Navigator")))
                << t.toStdString();
    }
}
} // namespace
