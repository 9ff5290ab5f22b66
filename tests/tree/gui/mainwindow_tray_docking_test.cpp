// The main window with its tray menu and its docked window, offscreen: the menu as the user sees
// it, the close box with and without a notification area, docking on and off, the docked tree
// following the open store, and what survives a restart.

#include "mainwindow_fixture.h"

#include "core/modSettingsStore.h"
#include "desktop/clsMenuLoadStruct.h"
#include "desktop/frmSysTrayIconMenu.h"
#include "desktop/gui/TAppBar.h"
#include "app/frmMainDocked.h"

#include <QCloseEvent>
#include <QPointer>
#include <QtTest/qtestspontaneevent.h>

namespace {

// Drives the main window offscreen together with its tray menu and docked bar. SetUp swaps the
// tray-availability and edge-reservation probes for lambdas. The tray lambda reads trayAvailable
// each time it is called, so a test can change it before create(), and the edge lambda always
// answers no. TearDown destroys the window before the saved probes are put back. The helpers pop
// up the tray menu or a folder's submenu (found by the object name mnu_fo_<id>), read a menu as
// its labels with "-" for separators, and deliver a close event the way the window system would.
class TrayDockingTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The real probes are saved first so TearDown can restore them.
        trayProbe = frmSysTrayIconMenu::TrayAvailable();
        edgeProbe = TAppBar::EdgeReservable();
        frmSysTrayIconMenu::TrayAvailable() = [this] { return trayAvailable; };
        TAppBar::EdgeReservable() = [] { return false; };
        // Switched on for every test before create() builds the window.
        cSettings->setBlnShowInTray(true);
    }
    void TearDown() override {
        // The window goes first, while the lambdas it may still call, which capture this, are
        // still installed.
        win.reset();
        frmSysTrayIconMenu::TrayAvailable() = trayProbe;
        TAppBar::EdgeReservable() = edgeProbe;
        MainWindowTest::TearDown();
    }

    // Fetched on each call rather than kept, since opening another store empties the menu.
    QMenu* trayMenu() { return win->TrayWindow()->cM(); }
    // Opens the tray menu as a right click on the icon does, and a folder's submenu in it.
    void openTrayMenu() {
        // processEvents lets the popup's events run before the test reads the menu.
        trayMenu()->popup(QPoint(20, 20));
        QCoreApplication::processEvents();
    }
    // Returns null when no submenu carries that name, so callers assert before using it.
    QMenu* openSubmenu(long folder) {
        auto* sub = trayMenu()->findChild<QMenu*>(QStringLiteral("mnu_fo_%1").arg(folder));
        if (sub) {
            sub->popup(QPoint(200, 20));
            QCoreApplication::processEvents();
        }
        return sub;
    }
    static QStringList texts(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->iconText());
        return out;
    }
    void closeBox() {
        QCloseEvent e;
        // Marked spontaneous so the window handles it as the user's close box, not as a close()
        // call from code.
        QSpontaneKeyEvent::setSpontaneous(&e);
        // notify() keeps the event spontaneous (sendEvent would mark it as coming from the program).
        qApp->notify(win.get(), &e);
        // Lets whatever the close posts (hiding, minimising or unloading) run before the asserts.
        QCoreApplication::processEvents();
    }

    // Read by the tray probe each time it is called; the close-box rows set it before create().
    bool trayAvailable = true;
    std::function<bool()> trayProbe;
    std::function<bool()> edgeProbe;
};

TEST_F(TrayDockingTest, TrayMenuShowsTheOpenStoreAndOpensABookmarkWithTheBrowser) {
    const QString path = makeStore(QStringLiteral("a.lkh"));
    create();
    ASSERT_TRUE(win->LoadDatabase(path));
    EXPECT_EQ(win->TrayWindow()->ToolTip(), QStringLiteral("Linkhort 3.0"));
    const long folder = idOf(QStringLiteral("Nachrichten"));

    openTrayMenu();
    // The fixed commands come first, then a separator, then the store's entries.
    EXPECT_EQ(texts(trayMenu()), (QStringList{QStringLiteral("Minimieren"), QStringLiteral("Angedockt"),
                                              QStringLiteral("Beenden"), QStringLiteral("-"),
                                              QStringLiteral("Nachrichten")}));
    EXPECT_EQ(trayMenu()->defaultAction()->iconText(), QStringLiteral("Minimieren"));
    QMenu* sub = openSubmenu(folder);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(texts(sub), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));

    // Both menus are hidden before the trigger, as a real choice closes them first.
    QAction* alpha = sub->actions().first();
    sub->hide();
    trayMenu()->hide();
    alpha->trigger();
    // The open is waited for rather than checked at once, since it completes through the event
    // loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser->systemOpens().size() == 1; }));
    EXPECT_EQ(browser->systemOpens().first(), QStringLiteral("http://alpha.example/"));
    // Visited now, as from the tree.
    EXPECT_FALSE(field(idOf(QStringLiteral("Alpha")), QStringLiteral("LastAccess")).isNull());
}

TEST_F(TrayDockingTest, TitlesWithAmpersandsShowThemAndAnEmptyFolderSaysSo) {
    const QString path = makeStore(QStringLiteral("a.lkh"));
    {
        // The store is edited directly, before the window opens it, to add an ampersand title and
        // an empty folder.
        clsStore s;
        ASSERT_TRUE(s.cDatabaseBase().OpenDB(path, QString(), false));
        s.cDatabaseData().AddFileToDb(1, QStringLiteral("Tom & Jerry"), QStringLiteral("http://tj.example/"),
                                      QString(), QString(), 0, true, false);
        s.cDatabaseData().AddFolderToDb(1, QStringLiteral("Leer"), QString(), QString(), 0, true, false);
    }
    create();
    ASSERT_TRUE(win->LoadDatabase(path));
    openTrayMenu();
    EXPECT_TRUE(texts(trayMenu()).contains(QStringLiteral("Tom & Jerry"))) << texts(trayMenu()).join('|').toStdString();
    QMenu* empty = openSubmenu(idOf(QStringLiteral("Leer")));
    ASSERT_NE(empty, nullptr);
    // An empty folder still gets one entry, disabled, so its submenu is not blank.
    ASSERT_EQ(empty->actions().size(), 1);
    EXPECT_FALSE(empty->actions().first()->isEnabled());
    trayMenu()->hide();
}

TEST_F(TrayDockingTest, AnotherStoreOpenedUnderAnOpenMenuTakesTheOldItemsAway) {
    const QString a = makeStore(QStringLiteral("a.lkh"));
    const QString b = makeStore(QStringLiteral("b.lkh"));
    create();
    ASSERT_TRUE(win->LoadDatabase(a));
    openTrayMenu();
    QMenu* sub = openSubmenu(idOf(QStringLiteral("Nachrichten")));
    ASSERT_NE(sub, nullptr);
    // QPointer turns null when the old action is deleted, which shows the old items were taken
    // away.
    QPointer<QAction> old = sub->actions().first();
    // Recorded so a click tagged with the old menu's generation can be replayed after the switch.
    const quint64 generation = cMenuLoadStruct->lngGeneration();

    ASSERT_TRUE(win->LoadDatabase(b));
    QCoreApplication::processEvents();
    // Deletions posted with deleteLater are flushed explicitly before checking that the old action
    // is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(trayMenu()->isVisible());
    EXPECT_TRUE(trayMenu()->actions().isEmpty());
    EXPECT_TRUE(old.isNull());
    EXPECT_NE(cMenuLoadStruct->lngGeneration(), generation);
    // The old menu's bookmark, chosen late, opens nothing in the new store (same ids there).
    cMenuLoadStruct->MenuClick(generation, 6, QStringLiteral("fi_%1").arg(idOf(QStringLiteral("Alpha"))));
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser->systemOpens().isEmpty());
}

TEST_F(TrayDockingTest, CloseBoxGoesToTheTrayOnlyWhenThereIsOne) {
    cSettings->setBlnCloseToTray(true);
    struct Row {
        const char* name;
        bool tray;
        bool closeToTray;
        bool hidden;
        bool minimized;
        bool unloaded;
    };
    // Without a tray, the close box minimises but never hides. With closing to the tray off, the
    // window unloads.
    const Row rows[] = {
        {"tray: hidden into it", true, true, true, true, false},
        {"no tray: minimized, never hidden", false, true, false, true, false},
        {"close to tray off: the program ends", true, false, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        trayAvailable = r.tray;
        cSettings->setBlnCloseToTray(r.closeToTray);
        // Set to "-" so a non-empty value shows that no unload wrote over it.
        SaveSetting(QStringLiteral("reopen"), QStringLiteral("filename"), QStringLiteral("-"));
        create();
        closeBox();
        EXPECT_EQ(win->isHidden(), r.hidden);
        // Minimised state is checked only while the window still exists unloaded-free.
        if (!r.unloaded)
            EXPECT_EQ(win->isMinimized(), r.minimized);
        // The unload writes the reopen target (empty without a store).
        EXPECT_EQ(GetSetting(QStringLiteral("reopen"), QStringLiteral("filename")).isEmpty(), r.unloaded);
        win.reset();
    }
}

TEST_F(TrayDockingTest, EndInTheTrayMenuClosesTheStoreAsANormalExit) {
    const QString path = makeStore(QStringLiteral("a.lkh"));
    trayAvailable = true;
    cSettings->setBlnCloseToTray(true);
    create();
    ASSERT_TRUE(win->LoadDatabase(path));
    // Hidden first, so the first tray entry offers to restore rather than minimise.
    win->hide();
    openTrayMenu();
    EXPECT_EQ(trayMenu()->actions().first()->iconText(), QStringLiteral("Wiederherstellen"));
    QAction* end = trayMenu()->findChild<QAction*>(QStringLiteral("end"));
    ASSERT_NE(end, nullptr);
    trayMenu()->hide();
    end->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store()->db(); }));
    // Ending from the tray saves the open store as the file to reopen, as a normal exit does.
    EXPECT_EQ(GetSetting(QStringLiteral("reopen"), QStringLiteral("filename")), path);
}

TEST_F(TrayDockingTest, DockingFollowsTheStoreAndClosingItBringsTheMainWindowBack) {
    const QString a = makeStore(QStringLiteral("a.lkh"));
    const QString b = tempPath(QStringLiteral("b.lkh"));
    {
        clsStore s;
        s.cDatabaseDefinition().CreateDB(b);
        ASSERT_TRUE(s.cDatabaseBase().OpenDB(b, QString(), false));
        s.cDatabaseData().AddFolderToDb(1, QStringLiteral("Nur in B"), QString(), QString(), 0, true, false);
    }
    create();
    ASSERT_TRUE(win->LoadDatabase(a));
    win->mnuExAngedockt->trigger();
    frmMainDocked* docked = win->DockedWindow();
    ASSERT_NE(docked, nullptr);
    EXPECT_TRUE(win->mnuExAngedockt->isChecked());
    EXPECT_TRUE(docked->isVisible());
    // Docking puts the main window away, either minimised or hidden.
    EXPECT_TRUE(win->isMinimized() || win->isHidden());
    EXPECT_TRUE(docked->windowFlags() & Qt::Tool);
    EXPECT_TRUE(docked->ctlBaumstruktur->ItemExistsInTreeview(QStringLiteral("fo_%1").arg(idOf(QStringLiteral("Nachrichten")))));

    ASSERT_TRUE(win->LoadDatabase(b));
    EXPECT_TRUE(docked->ctlBaumstruktur->ItemExistsInTreeview(QStringLiteral("fo_%1").arg(idOf(QStringLiteral("Nur in B")))));
    // The docked tree mirrors the main tree node for node.
    EXPECT_EQ(docked->ctlBaumstruktur->NodeCount(), tree()->NodeCount());
    win->CloseDB();
    // Closing the store empties the docked tree as well.
    EXPECT_EQ(docked->ctlBaumstruktur->NodeCount(), 0);

    // The docked window's own "Schliessen".
    QPointer<frmMainDocked> guard = docked;
    docked->mnuPSchliessen->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(win->DockedWindow(), nullptr);
    EXPECT_FALSE(win->mnuExAngedockt->isChecked());
    // Undocking brings the main window back, neither hidden nor minimised.
    EXPECT_TRUE(win->isVisible()) << win->isHidden() << win->isMinimized();
    EXPECT_FALSE(win->isMinimized());
}

TEST_F(TrayDockingTest, DockedStateAutoHideAndOnTopSurviveARestart) {
    create();
    win->mnuExAngedockt->trigger();
    frmMainDocked* docked = win->DockedWindow();
    ASSERT_NE(docked, nullptr);
    // Defaults: on top, not hiding; the edge code 5 of a first start means the right edge.
    EXPECT_TRUE(docked->mnuPOnTop->isChecked());
    EXPECT_FALSE(docked->mnuPAutoHide->isChecked());
    EXPECT_EQ(docked->AppBar()->Edge(), AppBarEdge::Right);
    EXPECT_TRUE(docked->windowFlags() & Qt::WindowStaysOnTopHint);
    docked->mnuPAutoHide->trigger();
    docked->mnuPOnTop->trigger();
    EXPECT_FALSE(docked->windowFlags() & Qt::WindowStaysOnTopHint);
    docked->AppBar()->setEdge(AppBarEdge::Left);
    // Closed before being destroyed; the settings below are read only after both.
    win->close();
    win.reset();
    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("ShowDocked")), QStringLiteral("True"));
    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("DockingAutohide")), QStringLiteral("True"));
    EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("DockingAlwaysOnTop")), QStringLiteral("False"));
    // The Left edge is saved as "0".
    EXPECT_EQ(GetSetting(QStringLiteral("appBar"), QStringLiteral("edge")), QStringLiteral("0"));

    // Reloaded from storage so the next window starts from what was saved, not from values still
    // in memory.
    cSettings->LoadSettings(false);
    create();
    win->StartUp(QString());
    docked = win->DockedWindow();
    ASSERT_NE(docked, nullptr);
    EXPECT_TRUE(win->mnuExAngedockt->isChecked());
    // Called before reading the menu checks so they reflect the restored state.
    docked->UpdateMenuChecks();
    EXPECT_TRUE(docked->mnuPAutoHide->isChecked());
    EXPECT_FALSE(docked->mnuPOnTop->isChecked());
    EXPECT_EQ(docked->AppBar()->Edge(), AppBarEdge::Left);
    // Restored with autohide on, so the bar starts as a strip.
    EXPECT_TRUE(docked->AppBar()->Collapsed());
}

TEST_F(TrayDockingTest, AutoHideShrinksToAStripAndOpensUnderThePointer) {
    create();
    win->mnuExAngedockt->trigger();
    frmMainDocked* docked = win->DockedWindow();
    ASSERT_NE(docked, nullptr);
    TAppBar* bar = docked->AppBar();
    const QRect full = bar->BarRect();
    EXPECT_EQ(full.width(), 150);
    EXPECT_EQ(docked->geometry(), full);

    docked->mnuPAutoHide->trigger();
    EXPECT_TRUE(bar->Collapsed());
    // Collapses to a strip of kStrip pixels that stays against the right edge where the full bar
    // sat.
    EXPECT_EQ(docked->geometry().width(), TAppBar::kStrip);
    EXPECT_EQ(docked->geometry().right(), full.right());

    // The pointer coming in opens the full bar at once; leaving closes it only after a delay.
    bar->PointerEntered();
    EXPECT_EQ(docked->geometry(), full);
    bar->PointerLeft();
    // Still open right after the pointer left; shut after the delay.
    EXPECT_EQ(docked->geometry(), full);
    // Waits up to 3000 ms for the delayed collapse.
    EXPECT_TRUE(QTest::qWaitFor([&] { return docked->geometry().width() == TAppBar::kStrip; }, 3000));

    // Switched off again: the whole bar, for good.
    docked->mnuPAutoHide->trigger();
    EXPECT_EQ(docked->geometry(), full);
    // Still unreserved, since the edge probe answers no in this fixture.
    EXPECT_FALSE(bar->Reserved()) << "offscreen there is no edge to reserve";
}

TEST_F(TrayDockingTest, TheTrayMenusDockItemTogglesDocking) {
    create();
    openTrayMenu();
    QAction* dock = trayMenu()->findChild<QAction*>(QStringLiteral("dock"));
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isChecked());
    trayMenu()->hide();
    // Triggered after the menu is hidden; docking then completes through the event loop, so the
    // test waits.
    dock->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return win->DockedWindow() != nullptr; }));
    openTrayMenu();
    dock = trayMenu()->findChild<QAction*>(QStringLiteral("dock"));
    ASSERT_NE(dock, nullptr);
    // The dock entry's check follows whether a docked window exists.
    EXPECT_TRUE(dock->isChecked());
    trayMenu()->hide();
    dock->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return win->DockedWindow() == nullptr; }));
    // Undocking from the tray also clears the main window's own Angedockt check.
    EXPECT_FALSE(win->mnuExAngedockt->isChecked());
}

} // namespace

namespace {

TEST_F(TrayDockingTest, DraggedToAnotherEdgeTheBarDocksThereAndRemembersIt) {
    create();
    win->mnuExAngedockt->trigger();
    frmMainDocked* docked = win->DockedWindow();
    ASSERT_NE(docked, nullptr);
    TAppBar* bar = docked->AppBar();
    // Each drop point lies a few pixels inside one edge of the docked window's screen.
    const QRect screen = docked->screen()->geometry();
    struct Row {
        const char* name;
        QPoint drop;
        AppBarEdge edge;
    };
    const Row rows[] = {
        {"left", QPoint(screen.left() + 5, screen.center().y()), AppBarEdge::Left},
        {"top", QPoint(screen.center().x(), screen.top() + 3), AppBarEdge::Top},
        {"bottom", QPoint(screen.center().x(), screen.bottom() - 3), AppBarEdge::Bottom},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Pressed on the window's margin, let go near the edge.
        const QPoint from = docked->mapToGlobal(QPoint(2, 2));
        QTest::mousePress(docked, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        // Built by hand so the release carries r.drop as its global position, with the local
        // position mapped from it.
        QMouseEvent release(QEvent::MouseButtonRelease, docked->mapFromGlobal(r.drop), r.drop, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(docked, &release);
        // A release at the press point would be no drag at all.
        ASSERT_NE(from, r.drop);
        EXPECT_EQ(bar->Edge(), r.edge);
        EXPECT_EQ(docked->geometry(), bar->BarRect());
        // Docked at the top or bottom, the bar takes a height of 200.
        if (r.edge == AppBarEdge::Top || r.edge == AppBarEdge::Bottom)
            EXPECT_EQ(docked->height(), 200);
    }
    docked->close();
    // Closing saves the last edge used, Bottom, as "3".
    EXPECT_EQ(GetSetting(QStringLiteral("appBar"), QStringLiteral("edge")), QStringLiteral("3"));
}

} // namespace
