// The main window beside other programs on the same store, and where its stores come from:
// a store another program keeps busy or changes, relative paths on the command line, the
// default store of a first start.

#include "mainwindow_fixture.h"

#include "core/clsRecent.h"
#include "core/modApplication.h"
#include "core/modLanguage.h"
#include "store/clsBookmark.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

// A second connection holds an exclusive transaction on the same file, so the Update click cannot
// write. The test checks that the failed save loses nothing, and that the pending edit is offered
// again once the lock is gone.
TEST_F(MainWindowTest, SavingIntoABusyStoreSaysSoAndKeepsTheEditPending) {
    // With the question on, leaving the changed entry later must ask before saving. The count
    // check further down expects exactly that one question.
    cSettings->setBlnAskWhenChanged(true);
    const QString path = makeStore(QStringLiteral("a.lkh"));
    create();
    ASSERT_TRUE(win->LoadDatabase(path));
    activate();
    const long alpha = idOf(QStringLiteral("Alpha"));
    const long beta = idOf(QStringLiteral("Beta"));
    clickNode(alpha);
    win->txtEditTitel->setFocus();
    win->txtEditTitel->setText(QStringLiteral("Alpha neu"));

    auto other = clsDbDatabase::Open(path, false, QString());
    // While this transaction is open, any write from the window's own connection fails. That
    // failure is what brings up the busy message.
    other->Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    QTest::mouseClick(win->cmdUpdate, Qt::LeftButton);
    ASSERT_FALSE(prompts().requests().isEmpty());
    EXPECT_TRUE(prompts().requests().last().strText.startsWith(
        QStringLiteral("Die Datei wird von einem anderen Programm verwendet")))
        << prompts().requests().last().strText.toStdString();
    // The failed save leaves everything as it was: the tree keeps the old title, the entry stays
    // marked as changed, and the typed text stays in the field.
    EXPECT_EQ(tree()->NodeText(clsBaumstruktLoadStruct::BookmarkKey(alpha)), QStringLiteral("Alpha"));
    EXPECT_TRUE(tree()->lkhSelectedBookmark()->Changed());
    EXPECT_EQ(win->txtEditTitel->text(), QStringLiteral("Alpha neu"));
    // The lock has to be released, and the second connection dropped, before the entry is left.
    // Otherwise the save on leaving would fail again.
    other->Execute(QStringLiteral("ROLLBACK"));
    other.reset();

    // Leaving the entry asks again, and now the save goes through.
    const qsizetype before = prompts().requests().size();
    // The answer is queued before the click because the question comes up inside clickNode.
    prompts().setNextAnswer(PromptAnswer::Yes);
    clickNode(beta);
    // Exactly one new prompt means the save question came up and no second busy message followed
    // it.
    ASSERT_EQ(prompts().requests().size(), before + 1);
    EXPECT_EQ(prompts().requests().last().strText, GetLanguageText(QStringLiteral("AskSaveEntry")));
    EXPECT_EQ(field(alpha, QStringLiteral("Titel")).toString(), QStringLiteral("Alpha neu"));
    EXPECT_EQ(tree()->NodeText(clsBaumstruktLoadStruct::BookmarkKey(alpha)), QStringLiteral("Alpha neu"));
}

// A separate store object on the same file plays the other program. Its new folder shows only
// after activation, and activation reloads nothing when nothing changed. Saving an entry the other
// program has deleted reports that and drops its node.
TEST_F(MainWindowTest, ChangesOfOtherProgramsShowOnActivationAndDeletedEntriesSaySo) {
    const QString path = makeStore(QStringLiteral("a.lkh"));
    create();
    ASSERT_TRUE(win->LoadDatabase(path));
    activate();
    const long alpha = idOf(QStringLiteral("Alpha"));

    clsStore other;
    ASSERT_TRUE(other.cDatabaseBase().OpenDB(path, QString(), false));
    const long added =
        other.cDatabaseData().AddFolderToDb(1, QStringLiteral("Von lkh"), QString(), QString(), 0, true, false);
    // The window does not watch the file, so without an activation the new folder is not there
    // yet.
    EXPECT_FALSE(tree()->HasNode(clsBaumstruktLoadStruct::FolderKey(added)));
    win->Form_Activate();
    EXPECT_TRUE(tree()->HasNode(clsBaumstruktLoadStruct::FolderKey(added)));
    // Nothing changed since: activation does not read the tree again.
    tree()->SetNodeText(clsBaumstruktLoadStruct::FolderKey(added), QStringLiteral("unverändert"));
    win->Form_Activate();
    // If activation had read the tree again, this local marker text would have been replaced by
    // the folder's stored title "Von lkh".
    EXPECT_EQ(tree()->NodeText(clsBaumstruktLoadStruct::FolderKey(added)), QStringLiteral("unverändert"));

    clickNode(alpha);
    // The row is deleted after the entry was selected, so the panel still holds it and the save
    // runs against a missing row.
    other.db()->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Id=?"), {qlonglong(alpha)});
    win->txtEditTitel->setFocus();
    win->txtEditTitel->setText(QStringLiteral("Alpha bearbeitet"));
    QTest::mouseClick(win->cmdUpdate, Qt::LeftButton);
    ASSERT_FALSE(prompts().requests().isEmpty());
    EXPECT_EQ(prompts().requests().last().strText, QStringLiteral("Der Eintrag wurde inzwischen gelöscht."));
    // A count of 0 shows the failed save did not write the entry back in.
    EXPECT_EQ(store()->db()->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Id=?"), {qlonglong(alpha)}).toInt(),
              0);
    EXPECT_FALSE(tree()->HasNode(clsBaumstruktLoadStruct::BookmarkKey(alpha)));
}

// The process is moved into the store's folder so that a bare file name on the command line
// resolves. The open file name, the first recent entry and the reopen setting must all hold the
// absolute path.
TEST_F(MainWindowTest, RelativeCommandLinePathIsKeptAbsolute) {
    makeStore(QStringLiteral("rel.lkh"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir().path()));
    create();
    win->StartUp(QStringLiteral("rel.lkh"));
    // The old current folder is restored right after StartUp so later tests do not run in the
    // temporary folder. The expected path is built from dir(), not from the current folder.
    QDir::setCurrent(previous);
    const QString absolute = QDir(dir().path()).absoluteFilePath(QStringLiteral("rel.lkh"));
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), absolute);
    ASSERT_FALSE(win->Recent()->RecentGet().isEmpty());
    EXPECT_EQ(win->Recent()->RecentGet().first().strPosition, absolute);
    // Closing the window is what writes the reopen setting checked next.
    win->close();
    EXPECT_EQ(GetSetting(QStringLiteral("reopen"), QStringLiteral("filename")), absolute);
}

// With the default file removed and reopening on, an empty command line has to create the default
// store and open it.
TEST_F(MainWindowTest, FirstStartCreatesAndOpensTheDefaultStore) {
    const QString file = DefaultStorePath();
    QFile::remove(file);
    ASSERT_FALSE(QFile::exists(file));
    cSettings->setBlnReopenDB(true);
    create();
    win->StartUp(QString());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), file);
    // Folder 1 is the parent these tests add entries under, so its node shows that the new store
    // was loaded into the tree.
    EXPECT_TRUE(tree()->HasNode(clsBaumstruktLoadStruct::FolderKey(1)));

    // The next start without a last store opens the same one again, with what it holds.
    store()->cDatabaseData().AddFileToDb(1, QStringLiteral("Erster"), QStringLiteral("http://x/"), QString(), QString(),
                                         0, true, false);
    // Destroying the window closes the store before the second start.
    win.reset();
    // Without a remembered file, the second start must fall back to the default store again.
    DeleteSetting(QStringLiteral("reopen"), QStringLiteral("filename"));
    create();
    win->StartUp(QString());
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), file);
    // In another test a new store holds two rows, root and trash. So the third id fits the one
    // entry added here. A recreated store would not find "Erster" at all.
    EXPECT_EQ(idOf(QStringLiteral("Erster")), 3);
    win.reset();
    // The default file is removed so later tests again meet a first start.
    QFile::remove(file);
}
