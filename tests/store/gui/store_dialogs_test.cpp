/*
 * Runs the store's password and repair dialogs against a real store opened by the StoreTest
 * fixture. SetUp points the main window's close, load and reload hooks at the fixture's store and
 * counts each call, so tests can check how often a dialog closes, reopens or asks for a reload.
 * TearDown resets the hooks and deletes any main tree. openStore makes a store with one bookmark
 * and an optional password, and opensWith opens the file on its own to check which password it
 * accepts.
 */
#include "../../tree/gui/ModalDriver.h"
#include "../StoreFixture.h"

#include "core/clsSettings.h"
#include "store/frmPasswortschutz.h"
#include "store/frmRepairDB.h"
#include "store/modStoreMaintenance.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/frmSelectFolder.h"
#include "tree/gui/modMainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The main window's store commands stand in as the session's own open and close.
class StoreDialogTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The hooks act on the fixture's store, so the dialogs really close and reopen the file
        // while the counters record each call.
        MainWindow().closeDB = [this] {
            ++closes;
            store().cDatabaseBase().CloseDB();
        };
        MainWindow().loadDatabase = [this](const QString& f, const QString& p) {
            ++loads;
            return store().cDatabaseBase().OpenDB(f, p, false);
        };
        // The reload hook only counts; nothing is rebuilt.
        MainWindow().needToReloadStruct = [this] { ++reloads; };
    }
    void TearDown() override {
        // Resetting MainWindow to a default MainWindowAccess drops the lambdas, which capture
        // this, before the fixture goes away.
        MainWindow() = MainWindowAccess{};
        delete mainTree;
        StoreTest::TearDown();
    }

    // A store with one bookmark, protected by strPassword unless that is empty, open in the
    // main store.
    void openStore(const QString& strPassword) {
        // path and the id of the bookmark "Bleibt" are kept for opensWith.
        path = openNew();
        mark = bookmark(1, QStringLiteral("Bleibt"));
        if (!strPassword.isEmpty()) {
            // The store is closed while its password changes, then reopened with the new password.
            store().cDatabaseBase().CloseDB();
            ASSERT_EQ(ChangeStorePassword(path, QString(), strPassword), PasswordChange::Done);
            ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, strPassword, false));
        }
    }
    // Whether the file opens with the password and still holds the bookmark.
    bool opensWith(const QString& strPassword) {
        try {
            // A second handle on the file; any DbError counts as not opening.
            auto db = clsDbDatabase::Open(path, false, strPassword);
            return db->Scalar(QStringLiteral("SELECT Titel FROM Favoriten WHERE Id=?"), {qlonglong(mark)}).toString() ==
                   QStringLiteral("Bleibt");
        } catch (const DbError&) {
            return false;
        }
    }
    void showMainTree() {
        // The tree is created, shown and loaded before the hook hands it out, so dialogs that read
        // the main tree's selection find a loaded one.
        mainTree = new ctlBaumstruktur;
        mainTree->show();
        ASSERT_TRUE(mainTree->LoadTree());
        MainWindow().tree = [this] { return mainTree; };
    }
    static QString text(const char* key, const char* section) {
        return GetLanguageText(QLatin1String(key), QLatin1String(section));
    }

    QString path;
    long mark = 0;
    int closes = 0, loads = 0, reloads = 0;
    ctlBaumstruktur* mainTree = nullptr;
};

TEST_F(StoreDialogTest, PasswordSetChangeAndRemoveReopenTheStore) {
    struct Row {
        const char* name;
        QString before, after;
    };
    const Row rows[] = {{"set", QString(), QStringLiteral("geheim")},
                        {"change", QStringLiteral("alt"), QStringLiteral("neu")},
                        {"remove", QStringLiteral("alt"), QString()}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        openStore(r.before);
        // The counters are cleared for each row, so the checks count only this dialog's calls.
        closes = loads = 0;
        frmPasswortschutz dlg;
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Kennwort festlegen"));
        // The old-password field is enabled only when the store has a password; new passwords take
        // at most 20 characters.
        EXPECT_EQ(dlg.txtAltesPW->isEnabled(), !r.before.isEmpty());
        EXPECT_EQ(dlg.txtNeuesPW1->maxLength(), 20);
        dlg.txtAltesPW->setText(r.before);
        dlg.txtNeuesPW1->setText(r.after);
        dlg.txtNeuesPW2->setText(r.after);
        dlg.cmdOK->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(QLatin1Char('|')).toStdString();
        // A successful change closes the store once and reopens it once with the new password,
        // shows no prompt and keeps the bookmark.
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(loads, 1);
        ASSERT_NE(store().db(), nullptr);
        EXPECT_EQ(store().cDatabaseBase().strPassword(), r.after);
        EXPECT_TRUE(exists(mark));
        EXPECT_TRUE(opensWith(r.after));
        // A store without a password opens whatever password is given.
        if (!r.after.isEmpty()) {
            // Once a password is set, the previous one no longer opens the file.
            EXPECT_FALSE(opensWith(r.before));
        }
        EXPECT_EQ(opensWith(QString()), r.after.isEmpty());
        // The store is closed and its file deleted, so the next row starts on a new file.
        store().cDatabaseBase().CloseDB();
        QFile::remove(path);
        prompts().clear();
    }
}

TEST_F(StoreDialogTest, PasswordFailuresKeepTheDialogAndLoseNothing) {
    struct Row {
        const char* name;
        QString before, old, new1, new2;
        QString message;
        bool holdFile;
        bool storeOpen;
    };
    // Each row expects one message. The last row holds a second handle on the file, so the dialog
    // cannot open it exclusively and the store is left closed; in the other rows it stays open.
    const Row rows[] = {
        {"new passwords differ", QString(), QString(), QStringLiteral("a"), QStringLiteral("b"),
         text("RepeatHint", "frmPasswortschutz"), false, true},
        {"old password wrong", QStringLiteral("alt"), QStringLiteral("falsch"), QStringLiteral("n"),
         QStringLiteral("n"), QStringLiteral("Das alte Passwort ist falsch!"), false, true},
        {"another session holds the file", QStringLiteral("alt"), QStringLiteral("alt"), QStringLiteral("n"),
         QStringLiteral("n"), QStringLiteral("Die Datenbank konnte nicht exklusiv geöffnet werden!"), true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        openStore(r.before);
        std::unique_ptr<clsDbDatabase> holder;
        if (r.holdFile)
            holder = clsDbDatabase::Open(path, false, r.before);
        frmPasswortschutz dlg;
        dlg.show();
        dlg.txtAltesPW->setText(r.old);
        dlg.txtNeuesPW1->setText(r.new1);
        dlg.txtNeuesPW2->setText(r.new2);
        dlg.cmdOK->click();
        // On failure the dialog stays visible and is not accepted.
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(prompts().texts(), QStringList{r.message});
        EXPECT_EQ(store().db() != nullptr, r.storeOpen);
        // The holder is released and the store closed before opensWith, which shows the file still
        // opens with its original password.
        holder.reset();
        store().cDatabaseBase().CloseDB();
        EXPECT_TRUE(opensWith(r.before));
        QFile::remove(path);
        prompts().clear();
    }
}

TEST_F(StoreDialogTest, RepairPresetsTheTarget) {
    openStore(QString());
    const long f = folder(1, QStringLiteral("Ziel"));
    const long trash = read().GetTrashId();
    struct Row {
        const char* name;
        bool useTrash;
        bool mainTree;
        long expected;
        QString title;
    };
    // The offered target is the trash when the trash is in use, otherwise the folder selected in
    // the main tree, and nothing when there is no main tree. The id sits in the field's "tag"
    // property and the title in its text.
    const Row rows[] = {{"trash in use", true, true, trash, QStringLiteral("Papierkorb")},
                        {"folder selected in the main tree", false, true, f, QStringLiteral("Ziel")},
                        {"nothing to offer", false, false, 0, QString()}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        cSettings->setBlnUseTrash(r.useTrash);
        if (r.mainTree) {
            // The main tree is created once and kept for the later rows.
            if (!mainTree)
                showMainTree();
            mainTree->SelectEntry(f);
        } else {
            // A null tree hook stands for a window without a main tree.
            MainWindow().tree = nullptr;
        }
        frmRepairDB dlg;
        EXPECT_EQ(dlg.txtMoveTo->property("tag").toLongLong(), r.expected);
        EXPECT_EQ(dlg.txtMoveTo->text(), r.title);
        EXPECT_TRUE(dlg.txtMoveTo->isReadOnly());
    }
}

TEST_F(StoreDialogTest, RepairWithoutAFolderAsTargetChangesNothing) {
    openStore(QString());
    const long lost = bookmark(1, QStringLiteral("Verloren"));
    // A parent id with no row gives this bookmark something to repair.
    db().Execute(QStringLiteral("UPDATE Favoriten SET Parent=9999 WHERE Id=?"), {qlonglong(lost)});
    const long gone = folder(1, QStringLiteral("Weg"));
    // The folder is deleted, so its id points at no row.
    db().Execute(QStringLiteral("DELETE FROM Favoriten WHERE Id=?"), {qlonglong(gone)});
    struct Row {
        const char* name;
        long target;
    };
    // Zero, a bookmark's id and a deleted folder's id all count as no folder. The dialog says so,
    // moves nothing and asks for no reload.
    const Row rows[] = {{"no target", 0}, {"a bookmark", mark}, {"a deleted folder", gone}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        frmRepairDB dlg;
        dlg.txtMoveTo->setProperty("tag", qlonglong(r.target));
        dlg.cmdStart->click();
        EXPECT_EQ(prompts().texts(), QStringList{QStringLiteral("Der angegebene Ordner existiert nicht.")});
        EXPECT_EQ(parentOf(lost), 9999);
        EXPECT_EQ(reloads, 0);
        prompts().clear();
    }
}

TEST_F(StoreDialogTest, RepairHangsALostFolderWithItsEntriesIntoTheChosenFolder) {
    openStore(QString());
    // With the trash off and no main tree hook set, the dialog offers no target, as the next check
    // shows.
    cSettings->setBlnUseTrash(false);
    const long target = folder(1, QStringLiteral("Gefunden"));
    const long kept = bookmark(target, QStringLiteral("Da"));
    const long lostFolder = folder(1, QStringLiteral("Verloren"));
    const long inside = bookmark(lostFolder, QStringLiteral("Drin"));
    const long lostMark = bookmark(1, QStringLiteral("Allein"));
    db().Execute(QStringLiteral("UPDATE Favoriten SET Parent=9999 WHERE Id=?"), {qlonglong(lostFolder)});
    db().Execute(QStringLiteral("UPDATE Favoriten SET Parent=8888 WHERE Id=?"), {qlonglong(lostMark)});

    frmRepairDB dlg;
    EXPECT_EQ(dlg.txtMoveTo->text(), QString());
    // The handler selects target in the folder chooser that cmdMoveTo opens and confirms it, which
    // puts its title into txtMoveTo.
    OnModal<frmSelectFolder>([&](frmSelectFolder* chooser) {
        chooser->ctlBaumstruktur->SelectEntry(target);
        chooser->cmdOK->click();
    });
    dlg.cmdMoveTo->click();
    EXPECT_EQ(dlg.txtMoveTo->text(), QStringLiteral("Gefunden"));
    dlg.cmdStart->click();

    EXPECT_EQ(prompts().texts(), QStringList{QStringLiteral("Die Datenbank wurde repariert.")});
    // The lost folder is hung into target with its entries still inside it, and the lost bookmark
    // joins it. Entries that were connected stay where they were. One reload is asked for, and the
    // controls are enabled again afterwards.
    EXPECT_EQ(parentOf(lostFolder), target);
    EXPECT_EQ(parentOf(inside), lostFolder);
    EXPECT_EQ(parentOf(lostMark), target);
    EXPECT_EQ(parentOf(kept), target);
    EXPECT_EQ(parentOf(mark), 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(dlg.txtMoveTo->isEnabled());
    EXPECT_TRUE(dlg.cmdMoveTo->isEnabled());
}

} // namespace
