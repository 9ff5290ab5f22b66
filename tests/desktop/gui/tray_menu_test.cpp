// The tray menu of the real main window on a screen of fixed size (the offscreen platform's):
// a folder of thousands of entries must stay one column that fits the screen.

#include "../../tree/gui/mainwindow_fixture.h"

#include "desktop/clsMenuLoadStruct.h"
#include "desktop/frmSysTrayIconMenu.h"

#include <QScreen>

namespace {

class TrayMenuWindowTest : public MainWindowTest {
protected:
    // Puts count bookmarks into a new folder "Groß" of the store, or into its main folder (1);
    // gives the folder's id.
    long fill(const QString& path, bool blnMainFolder, int count) {
        clsStore s;
        EXPECT_TRUE(s.cDatabaseBase().OpenDB(path, QString(), false));
        auto t = s.db()->BeginTrans();
        long folder = 1;
        if (!blnMainFolder)
            folder = s.cDatabaseData().AddFolderToDb(1, QStringLiteral("Groß"), QString(), QString(), 0, true, false);
        for (int i = 0; i < count; ++i)
            s.cDatabaseData().AddFileToDb(folder, QStringLiteral("Lesezeichen %1").arg(i, 4, 10, QLatin1Char('0')),
                                          QStringLiteral("https://example.com/%1").arg(i), QString(), QString(), 0,
                                          true, false);
        t->Commit();
        s.cDatabaseBase().CloseDB();
        return folder;
    }
};

TEST_F(TrayMenuWindowTest, AHugeFolderFitsOneColumnAndItsLastItemOpensTheMainWindowThere) {
    cSettings->setBlnShowInTray(true);
    struct Row {
        const char* name;
        bool blnMainFolder;
    } rows[] = {{"a submenu", false}, {"the top level with its commands", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path =
            makeStore(QString::fromLatin1(r.name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".lkh"));
        const long folder = fill(path, r.blnMainFolder, 3000);
        create();
        ASSERT_TRUE(win->LoadDatabase(path));
        win->hide();
        frmSysTrayIconMenu* tray = win->TrayWindow();
        ASSERT_NE(tray, nullptr);

        QMenu* top = tray->cM();
        top->popup(QPoint(0, 0));
        QMenu* menu = top;
        if (!r.blnMainFolder) {
            menu = top->findChild<QMenu*>(QStringLiteral("mnu_fo_%1").arg(folder));
            ASSERT_NE(menu, nullptr);
            menu->popup(QPoint(200, 0));
        }
        QCoreApplication::processEvents();

        const QRect available = menu->screen()->availableGeometry();
        const QList<QAction*> actions = menu->actions();
        ASSERT_GT(actions.size(), 10);
        const QRect first = menu->actionGeometry(actions.first());
        for (QAction* a : actions)
            ASSERT_EQ(menu->actionGeometry(a).left(), first.left()) << "a second column: " << a->text().toStdString();
        EXPECT_LE(menu->sizeHint().height(), available.height());
        EXPECT_LE(menu->sizeHint().width(), available.width());
        // As many as fit: not even two more items would.
        EXPECT_GT(menu->sizeHint().height() + 2 * first.height(), available.height());

        QAction* more = actions.last();
        EXPECT_EQ(more->text(), QStringLiteral("… weitere Einträge im Hauptfenster"));
        EXPECT_EQ(more->objectName(), clsMenuLoadStruct::MoreKey(folder));
        menu->hide();
        top->hide();
        more->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(win->isVisible());
        EXPECT_EQ(tree()->SelectedId(), folder);
        win.reset();
    }
}

} // namespace
