#pragma once
// The main window on real store files in the test's folder: stores are made with a few entries,
// file dialogs answer from a queue and the browser opener only records.

#include "LkhTest.h"

#include "app/frmMain.h"
#include "core/clsSettings.h"
#include "core/modSettingsStore.h"
#include "desktop/clsBrowserTransport.h"
#include "desktop/clsExecuteBrowser.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "tree/clsBaumstruktLoadStruct.h"
#include "tree/ctlBaumstruktur.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <memory>

class MainWindowTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        auto transport = std::make_unique<ScriptedBrowserTransport>();
        browser = transport.get();
        cExecuteBrowser->setTransport(std::move(transport));
        // No update host is set, so the start's update check stays silent; it is switched off
        // anyway so that no test depends on it.
        cSettings->setBlnAutoUpdate(false);
    }
    void TearDown() override {
        win.reset();
        LkhTest::TearDown();
    }

    // A store file with a folder "Nachrichten" holding two bookmarks, and one in the trash.
    QString makeStore(const QString& name) {
        const QString path = tempPath(name);
        clsStore s;
        s.cDatabaseDefinition().CreateDB(path);
        EXPECT_TRUE(s.cDatabaseBase().OpenDB(path, QString(), false));
        clsDatabaseData& data = s.cDatabaseData();
        const long folder = data.AddFolderToDb(1, QStringLiteral("Nachrichten"), QString(), QString(), 0, true, false);
        data.AddFileToDb(folder, QStringLiteral("Alpha"), QStringLiteral("http://alpha.example/"),
                         QStringLiteral("erste"), QStringLiteral("a, b"), 2, true, false);
        data.AddFileToDb(folder, QStringLiteral("Beta"), QStringLiteral("http://beta.example/"), QString(), QString(),
                         0, true, false);
        data.AddFileToDb(s.cDatabaseRead().GetTrashId(), QStringLiteral("Weg"), QStringLiteral("http://weg.example/"),
                         QString(), QString(), 0, true, false);
        return path;
    }

    void create() {
        win = std::make_unique<frmMain>();
        win->FileDialog = [this](QWidget*, const MainFileDialogRequest& request) {
            dialogs.append(request);
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        };
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    }
    void activate() {
        win->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }

    ctlBaumstruktur* tree() { return win->ctlBaumstruktur; }
    clsStore* store() { return win->Store(); }
    long idOf(const QString& title) {
        return store()->db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Titel=?"), {title}).toInt();
    }
    QVariant field(long id, const QString& name) {
        return store()->db()->Scalar(QStringLiteral("SELECT %1 FROM Favoriten WHERE Id=?").arg(name), {qlonglong(id)});
    }
    // Clicks a node as the user does: the focus moves to the tree, then the selection.
    void clickNode(long id, bool folder = false) {
        tree()->ExpandNode(clsBaumstruktLoadStruct::FolderKey(idOf(QStringLiteral("Nachrichten"))));
        const QString key = folder ? clsBaumstruktLoadStruct::FolderKey(id) : clsBaumstruktLoadStruct::BookmarkKey(id);
        QTreeWidgetItem* item = tree()->Item(key);
        ASSERT_NE(item, nullptr) << key.toStdString();
        const QRect r = tree()->Treeview()->visualItemRect(item);
        QTest::mouseClick(tree()->Treeview()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    // The entries the file menu shows for the recent list.
    QStringList recentEntries() {
        QStringList out;
        for (QAction* a : win->mnuDatei->actions())
            if (a->objectName().startsWith(QLatin1String("mnuDRecent_")))
                out << a->text();
        return out;
    }

    std::unique_ptr<frmMain> win;
    ScriptedBrowserTransport* browser = nullptr;
    QStringList fileAnswers;
    QList<MainFileDialogRequest> dialogs;
};
