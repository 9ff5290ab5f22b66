/*
 * Exercises the bookmark store's life cycle through the StoreTest fixture: creating a fresh store,
 * upgrading hand-built stores with older column layouts on open, converting the URL column type,
 * failed opens, password prompts, exclusive and shared opens, compaction, per-file settings,
 * repair of lost entries, nested transactions, and how the file looks to the sqlite3 shell. The
 * helpers in the anonymous namespace build old stores with clsDbDatabase directly and compare raw
 * file bytes, so a test can prove that an open left a file untouched. File-level operations such
 * as ChangeStorePassword and DateiPacken take a path, so the tests close the store's own session
 * before calling them.
 */
#include "StoreFixture.h"

#include "core/modSettingsStore.h"
#include "store/modStoreMaintenance.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
// Returns the names in the order db.Columns reports them, so comparing against a QStringList
// checks the column order as well as the set.
QStringList columnNames(clsDbDatabase& db, const QString& table) {
    QStringList names;
    for (const DbColumnInfo& c : db.Columns(table))
        names << c.strName;
    return names;
}

// An ASSERT_TRUE inside a void helper only returns from this helper on failure, so the calling
// test carries on. Truncate makes sure that content shorter than an existing file leaves no old
// tail behind.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a comparison against recorded bytes
// then fails instead of throwing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a store of an older generation by hand, as the Windows program left them.
void buildOldStore(const QString& path, const QString& columns, const QStringList& inserts) {
    // Only a Favoriten table with the given columns is made. Unless the inserts add them, such a
    // file has no Sync_3_0_0 table and no trash row, and the upgrade on open must supply both.
    auto db = clsDbDatabase::Create(path);
    db->Execute(QStringLiteral("CREATE TABLE Favoriten (%1)").arg(columns));
    for (const QString& sql : inserts)
        db->Execute(sql);
}

// The smallest column set. It has no Trash, date, status or Kurzwort columns, and URL is LONGTEXT,
// which the store reports as DbType::Memo after opening (see ConvertUrlToTextKeepsEveryRowAndId).
const QString kOldest = QStringLiteral(
    "Id INTEGER PRIMARY KEY AUTOINCREMENT, Titel TEXT(255), URL LONGTEXT, Beschreibung LONGTEXT, Ordner BOOLEAN, "
    "Parent INTEGER, Stichworte LONGTEXT");
// The root folder becomes Id 1, with folder flag -1 and Parent 0, and one bookmark under it
// becomes Id 2 through AUTOINCREMENT. The upgrade test reads Id 2 back to check that its URL
// survived.
const QStringList kOldRows{
    QStringLiteral("INSERT INTO Favoriten (Titel, Ordner, Parent) VALUES ('Bookmarks', -1, 0)"),
    QStringLiteral("INSERT INTO Favoriten (Titel, URL, Ordner, Parent) VALUES ('Alt', 'http://alt.example/', 0, 1)"),
};
} // namespace

// A new store has exactly these sixteen Favoriten columns in this order, an empty Sync_3_0_0
// table, and two rows: the root with Id 1 and the trash folder under it.
TEST_F(StoreTest, NewStoreHasLayoutAndTwoRows) {
    const QString path = openNew();
    EXPECT_EQ(columnNames(db(), QStringLiteral("Favoriten")),
              (QStringList{"Id", "Titel", "URL", "Beschreibung", "Ordner", "Trash", "Parent", "Stichworte", "LastAccess",
                           "datAdded", "datEdited", "datLastCheck", "LastHTTPStatus", "bytBewertung", "datLastModified",
                           "Kurzwort"}));
    EXPECT_EQ(columnNames(db(), QStringLiteral("Sync_3_0_0")),
              (QStringList{"Id", "Browser", "SynchronizeWhat", "Pfad", "Import", "Export", "Overwrite"}));
    EXPECT_EQ(count(), 2);
    auto root = read().GetBookmarkWithId(1);
    EXPECT_EQ(root->strTitel(), QStringLiteral("Bookmarks"));
    EXPECT_EQ(root->lngParent(), 0);
    EXPECT_TRUE(root->blnFolder());
    // The trash id is looked up rather than assumed; only the root's Id 1 is fixed here.
    const long trash = read().GetTrashId();
    auto t = read().GetBookmarkWithId(trash);
    EXPECT_EQ(t->strTitel(), QStringLiteral("Papierkorb"));
    EXPECT_EQ(t->lngParent(), 1);
    EXPECT_TRUE(t->blnTrash());
    EXPECT_TRUE(clsBookmark::IsNoDate(t->datAdded())) << "no date set on the two first rows";
    EXPECT_EQ(db().Scalar(QStringLiteral("SELECT count(*) FROM Sync_3_0_0")).toLongLong(), 0);

    // Creating over an existing file replaces it.
    bookmark(1, QStringLiteral("weg"));
    // The store is closed before CreateDB runs on the same path.
    // NewStoreRefusedOverAFileAnotherSessionHolds shows that CreateDB refuses a file an open
    // session holds.
    store().cDatabaseBase().CloseDB();
    store().cDatabaseDefinition().CreateDB(path);
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
    // Back to two rows: the 'weg' bookmark added before went away with the replaced file.
    EXPECT_EQ(count(), 2);
}

// Each row describes a hand-built store with an older layout. Opening it must bring it to the
// current layout, and opening and closing it a second time must leave the file byte for byte
// unchanged.
TEST_F(StoreTest, UpgradesFromOlderGenerationsAreIdempotent) {
    struct Row {
        const char* name;
        QString columns;
        QStringList extraSql;
        // Tells whether the upgrade must add a trash row. The third layout already brings one
        // through extraSql, so the upgrade may not add another.
        bool expectNewTrash;
    };
    const Row rows[] = {
        {"oldest", kOldest, {}, true},
        {"2.6 with some 3.0 fields", kOldest + QStringLiteral(", LastAccess DATETIME, datAdded DATETIME, Trash BOOLEAN"), {}, true},
        {"current fields, no sync table",
         kOldest + QStringLiteral(", LastAccess DATETIME, Trash BOOLEAN, datAdded DATETIME, datEdited DATETIME, "
                                  "datLastCheck DATETIME, LastHTTPStatus INTEGER, bytBewertung SMALLINT, "
                                  "datLastModified DATETIME"),
         {QStringLiteral("UPDATE Favoriten SET Trash=0"),
          QStringLiteral("INSERT INTO Favoriten (Titel, Ordner, Trash, Parent) VALUES ('Papierkorb', -1, -1, 1)")},
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The file name is the row name with spaces turned into underscores, e.g.
        // "2.6_with_some_3.0_fields.lkh", so each row gets its own file.
        const QString path = tempPath(QLatin1String(r.name).toString().replace(QLatin1Char(' '), QLatin1Char('_')) + ".lkh");
        buildOldStore(path, r.columns, kOldRows + r.extraSql);
        // Counts the rows before the open: the two from kOldRows plus each INSERT in extraSql. For
        // example, the third row has one INSERT, so before is 3 and the count stays 3. The first
        // two rows start at 2 and end at 3 with the new trash.
        const qint64 before = r.extraSql.filter(QStringLiteral("INSERT")).size() + 2;
        ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
        // 16 matches the column list checked in NewStoreHasLayoutAndTwoRows.
        EXPECT_EQ(columnNames(db(), QStringLiteral("Favoriten")).size(), 16);
        EXPECT_TRUE(db().TableExists(QStringLiteral("Sync_3_0_0")));
        // Exactly one trash row exists afterwards, whether the upgrade added it or it was already
        // there.
        EXPECT_EQ(count(QStringLiteral("Trash<>0")), 1);
        EXPECT_EQ(count(), before + (r.expectNewTrash ? 1 : 0));
        // This also covers the second layout, whose Trash column exists but was never filled by
        // the kOldRows inserts.
        EXPECT_EQ(count(QStringLiteral("Trash IS NULL")), 0) << "old rows read as False";
        auto old = read().GetBookmarkWithId(2);
        EXPECT_EQ(old->strURL(), QStringLiteral("http://alt.example/"));
        // None of the layouts ever set datLastModified for the old row, so it reads as no date.
        EXPECT_TRUE(clsBookmark::IsNoDate(old->datLastModified()));
        store().cDatabaseBase().CloseDB();

        // The bytes are taken after the upgrade's close. The second open and close pair is
        // therefore compared against a file that is already current.
        const QByteArray bytes = readAll(path);
        ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
        EXPECT_EQ(count(), before + (r.expectNewTrash ? 1 : 0));
        store().cDatabaseBase().CloseDB();
        EXPECT_EQ(readAll(path), bytes) << "opening a current store changes nothing";
    }
}

// Turns URL from Memo into Text while keeping every row, the explicit ids 40 and 41, the parent
// link between them, and the id counter.
TEST_F(StoreTest, ConvertUrlToTextKeepsEveryRowAndId) {
    const QString path = tempPath(QStringLiteral("memo.lkh"));
    QStringList rows = kOldRows;
    // The explicit ids leave a gap after Id 2. A conversion that renumbered rows would then break
    // parentOf(41) == 40.
    rows << QStringLiteral("INSERT INTO Favoriten (Id, Titel, URL, Ordner, Parent) VALUES (40, 'B', 'http://b/', 0, 1)");
    rows << QStringLiteral("INSERT INTO Favoriten (Id, Titel, URL, Ordner, Parent) VALUES (41, 'A', 'http://a/', 0, 40)");
    buildOldStore(path, kOldest, rows);
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
    ASSERT_EQ(db().Field(QStringLiteral("Favoriten"), QStringLiteral("URL")).type, DbType::Memo);
    const qint64 n = count();
    store().cDatabaseDefinition().ConvertURLToText();
    // The store must still have a database after the conversion, before any further query runs
    // through db().
    ASSERT_NE(store().db(), nullptr);
    EXPECT_EQ(db().Field(QStringLiteral("Favoriten"), QStringLiteral("URL")).type, DbType::Text);
    EXPECT_EQ(count(), n);
    EXPECT_EQ(parentOf(41), 40);
    EXPECT_EQ(read().GetBookmarkWithId(40)->strURL(), QStringLiteral("http://b/"));
    EXPECT_FALSE(db().TableExists(QStringLiteral("tmpFavoriten")));
    // The highest id seen so far is 41. A new row landing above it shows that the AUTOINCREMENT
    // counter was carried over.
    EXPECT_GT(bookmark(1, QStringLiteral("neu")), 41) << "ids are never reused";
}

// A missing file fails silently. A text file and a truncated store each give exactly one message.
// A database without Favoriten is refused. None of these alters the file or leaves a password in
// the session.
TEST_F(StoreTest, OpenFailuresGiveTheirMessagesAndChangeNothing) {
    clsDatabaseBase& s = store().cDatabaseBase();
    EXPECT_FALSE(s.OpenDB(tempPath(QStringLiteral("fehlt.lkh")), QString(), false));
    EXPECT_TRUE(prompts().requests().isEmpty()) << "a missing file is no message";

    struct Row {
        const char* name;
        QByteArray content;
        QString expected;
    };
    QByteArray truncated;
    {
        const QString full = tempPath(QStringLiteral("full.lkh"));
        store().cDatabaseDefinition().CreateDB(full);
        // The first 1500 bytes of a freshly created store: a file that begins like a store but is
        // cut short.
        truncated = readAll(full).left(1500);
    }
    // The Damaged message names the file, so its expected text is built from the same path the
    // loop writes to ("truncated store.lkh").
    const Row rows[] = {
        {"text file", "Das ist keine Datenbank.\n", QStringLiteral("Konnte die Bookmark-Datenbank nicht öffnen!")},
        {"truncated store", truncated,
         StoreProblemText(StoreProblem::Damaged, tempPath(QStringLiteral("truncated store.lkh")))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        prompts().clear();
        // Gives "text file.lkh" and "truncated store.lkh"; the space is kept, unlike in the
        // upgrade test.
        const QString path = tempPath(QLatin1String(r.name) + QStringLiteral(".lkh"));
        writeFile(path, r.content);
        EXPECT_FALSE(s.OpenDB(path, QString(), false));
        EXPECT_EQ(prompts().texts(), QStringList{r.expected});
        EXPECT_EQ(s.strPassword(), QString());
        // The bytes are still exactly as written, so a failed open neither rewrites nor repairs
        // the file.
        EXPECT_EQ(readAll(path), r.content);
    }

    // A database without the entry table is not a store, and is not touched.
    prompts().clear();
    const QString foreign = tempPath(QStringLiteral("fremd.db"));
    clsDbDatabase::Create(foreign)->Execute(QStringLiteral("CREATE TABLE Kunden (Name TEXT)"));
    const QByteArray before = readAll(foreign);
    EXPECT_FALSE(s.OpenDB(foreign, QString(), false));
    EXPECT_EQ(prompts().texts(), QStringList{GetLanguageText(QStringLiteral("NoValidLKHFile"), QStringLiteral("cErrors"))});
    EXPECT_EQ(readAll(foreign), before);
}

// Covers the outcomes of opening an encrypted store: right, wrong and cancelled prompts, a
// password passed in directly, and removing the password again.
TEST_F(StoreTest, PasswordPromptOutcomes) {
    const QString path = openNew();
    bookmark(1, QStringLiteral("Geheim"));
    store().cDatabaseBase().CloseDB();
    // The session is closed first. ExclusiveOpenFailsWhileAnotherSessionHoldsTheFile shows that
    // ChangeStorePassword returns Exclusive while a session holds the file.
    ASSERT_EQ(ChangeStorePassword(path, QString(), QStringLiteral("s3cret")), PasswordChange::Done);
    // A plain SQLite file begins with the "SQLite format 3" header; encrypted content does not.
    EXPECT_FALSE(readAll(path).startsWith("SQLite format 3")) << "the file is encrypted";
    clsDatabaseBase& s = store().cDatabaseBase();

    // Right password at the prompt.
    prompts().setNextPassword(QStringLiteral("s3cret"));
    ASSERT_TRUE(s.OpenDB(path, QString(), false));
    // There is one prompt because no password was passed to OpenDB.
    EXPECT_EQ(prompts().passwordRequests(), 1);
    EXPECT_EQ(s.strPassword(), QStringLiteral("s3cret"));
    EXPECT_EQ(count(QStringLiteral("Titel='Geheim'")), 1);
    s.CloseDB();

    // Wrong password: one message, no second prompt.
    prompts().clear();
    prompts().setNextPassword(QStringLiteral("falsch"));
    EXPECT_FALSE(s.OpenDB(path, QString(), false));
    EXPECT_EQ(prompts().passwordRequests(), 1);
    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral("Das angegebene Passwort ist falsch. Die Datenbank konnte nicht geöffnet werden.")});
    // A rejected password is not kept in the session.
    EXPECT_EQ(s.strPassword(), QString());

    // Cancelled: silent.
    prompts().clear();
    // std::nullopt scripts the prompt as cancelled, and no message may follow.
    prompts().setNextPassword(std::nullopt);
    EXPECT_FALSE(s.OpenDB(path, QString(), false));
    EXPECT_TRUE(prompts().requests().isEmpty());

    // Known password: no prompt; and a plain store opens whatever password is given.
    prompts().clear();
    ASSERT_TRUE(s.OpenDB(path, QStringLiteral("s3cret"), false));
    EXPECT_EQ(prompts().passwordRequests(), 0);
    s.CloseDB();

    // Removing the password makes the file plain again.
    ASSERT_EQ(ChangeStorePassword(path, QStringLiteral("s3cret"), QString()), PasswordChange::Done);
    EXPECT_TRUE(readAll(path).startsWith("SQLite format 3"));
    ASSERT_TRUE(s.OpenDB(path, QStringLiteral("egal"), false));
    EXPECT_EQ(count(QStringLiteral("Titel='Geheim'")), 1);
}

// Shared opens coexist. An exclusive open fails at once while any session holds the file, and a
// file held exclusively refuses shared opens until it is released.
TEST_F(StoreTest, ExclusiveOpenFailsWhileAnotherSessionHoldsTheFile) {
    const QString path = openNew();
    // Shared opens coexist.
    clsStore second;
    ASSERT_TRUE(second.cDatabaseBase().OpenDB(path, QString(), false));
    second.cDatabaseBase().CloseDB();
    // Exclusive fails at once while the main store has it open.
    EXPECT_THROW(clsDbDatabase::Open(path, true, QString()), DbError);
    // ChangeStorePassword needs the file to itself, so while the store is open it reports
    // Exclusive, shows a message and leaves the file plain.
    EXPECT_EQ(ChangeStorePassword(path, QString(), QStringLiteral("x")), PasswordChange::Exclusive);
    EXPECT_EQ(prompts().texts().last(), QStringLiteral("Die Datenbank konnte nicht exklusiv geöffnet werden!"));
    EXPECT_TRUE(readAll(path).startsWith("SQLite format 3")) << "nothing changed";
    // While held exclusively, a shared open fails too.
    store().cDatabaseBase().CloseDB();
    auto exclusive = clsDbDatabase::Open(path, true, QString());
    EXPECT_FALSE(second.cDatabaseBase().OpenDB(path, QString(), false));
    // Releasing the handle ends the exclusive hold, after which the shared open succeeds.
    exclusive.reset();
    EXPECT_TRUE(second.cDatabaseBase().OpenDB(path, QString(), false));
}

// Compacting an encrypted store shrinks the file, keeps the same password, leaves no extra files
// in the folder, and keeps the id counter.
TEST_F(StoreTest, CompactKeepsPasswordAndLeavesOneFile) {
    const QString path = openNew();
    store().cDatabaseBase().CloseDB();
    ASSERT_EQ(ChangeStorePassword(path, QString(), QStringLiteral("pw")), PasswordChange::Done);
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QStringLiteral("pw"), false));
    {
        // 200 inserts in one transaction, later deleted, leave the file holding space that
        // compaction can give back.
        auto t = db().BeginTrans();
        for (int i = 0; i < 200; ++i)
            bookmark(1, QStringLiteral("Eintrag %1").arg(i));
        t->Commit();
    }
    // The root and the trash are both emptied, so count() returns to the two base rows.
    data().EmptyFolder(1);
    data().EmptyFolder(read().GetTrashId());
    store().cDatabaseBase().CloseDB();
    const qint64 before = QFileInfo(path).size();
    // DateiPacken is static and works on the path with the password, so the session was closed
    // before the size was taken.
    EXPECT_TRUE(clsDatabaseBase::DateiPacken(path, QStringLiteral("pw")));
    EXPECT_LT(QFileInfo(path).size(), before);
    // Only test.lkh remains: the rewrite left no temporary or journal files.
    EXPECT_EQ(QDir(dir().path()).entryList(QDir::Files), QStringList{QStringLiteral("test.lkh")});
    // An open without a password throws, so the rewritten file is still encrypted.
    EXPECT_THROW(clsDbDatabase::Open(path, false, QString()), DbError);
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QStringLiteral("pw"), false));
    EXPECT_EQ(count(), 2);
    // The 200 entries took ids 3 through 202 and were then deleted. The next id must exceed 200,
    // which would fail if compaction reset the counter to the two remaining rows.
    EXPECT_GT(bookmark(1, QStringLiteral("neu")), 200) << "the id counter survives compaction";
}

// Settings tied to a store file are saved under that file's path. Each file keeps its own values,
// and a closed session has no file name and no FTP flag.
TEST_F(StoreTest, PerStoreFoldersAreKeptPerFile) {
    const QString a = openNew(QStringLiteral("a.lkh"));
    // A negative value comes back as 0 and is stored as "0" under the key path + "_Clipboard" in
    // the fileDependent section.
    store().cDatabaseBase().setLngSaveToClipboard(-5);
    EXPECT_EQ(store().cDatabaseBase().lngSaveToClipboard(), 0);
    EXPECT_EQ(GetSetting(QStringLiteral("fileDependent"), a + QStringLiteral("_Clipboard")), QStringLiteral("0"));
    store().cDatabaseBase().setLngSaveToShortcuts(7);
    store().cDatabaseBase().CloseDB();
    EXPECT_EQ(store().cDatabaseBase().strFilename(), QString());
    EXPECT_FALSE(store().cDatabaseBase().blnFTP());

    openNew(QStringLiteral("b.lkh"));
    // b.lkh has no saved value, so it reads 0 rather than a's 7.
    EXPECT_EQ(store().cDatabaseBase().lngSaveToShortcuts(), 0);
    store().cDatabaseBase().CloseDB();
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(a, QString(), false));
    // Reopening a.lkh restores 7 from its own key.
    EXPECT_EQ(store().cDatabaseBase().lngSaveToShortcuts(), 7);
}

// Entries whose parent chain never reaches the root are moved under a chosen folder. That target
// must be a folder, and one that is itself reachable.
TEST_F(StoreTest, RepairHangsLostEntriesIntoTargetIncludingLoops) {
    openNew();
    const long keep = folder(1, QStringLiteral("Ordentlich"));
    const long kept = bookmark(keep, QStringLiteral("bleibt"));
    const long target = folder(1, QStringLiteral("Gefunden"));
    // A lost folder with an entry, an orphan bookmark, and a two-folder loop.
    const long lostFolder = folder(1, QStringLiteral("Verloren"));
    const long inLost = bookmark(lostFolder, QStringLiteral("darin"));
    const long orphan = bookmark(1, QStringLiteral("Waise"));
    const long loopA = folder(1, QStringLiteral("A"));
    const long loopB = folder(loopA, QStringLiteral("B"));
    // Parent 9999 names no row, so the lost folder and the orphan bookmark are cut off from the
    // root.
    db().Execute(QStringLiteral("UPDATE Favoriten SET Parent=9999 WHERE Id IN (?, ?)"), {qlonglong(lostFolder), qlonglong(orphan)});
    // A's parent becomes B while B's parent is A, forming a cycle that never reaches the root.
    db().Execute(QStringLiteral("UPDATE Favoriten SET Parent=? WHERE Id=?"), {qlonglong(loopB), qlonglong(loopA)});

    // -1 means the target was refused and nothing moved, as the orphan's unchanged parent 9999
    // shows.
    EXPECT_EQ(RepairLostEntries(store(), kept), -1) << "a bookmark is no target";
    EXPECT_EQ(prompts().texts().last(), QStringLiteral("Der angegebene Ordner existiert nicht."));
    EXPECT_EQ(RepairLostEntries(store(), loopA), -1) << "a lost folder is no target";
    EXPECT_EQ(parentOf(orphan), 9999);

    const long moved = RepairLostEntries(store(), target);
    // inLost is not counted because its own parent link is sound; reattaching the lost folder
    // makes it reachable again.
    EXPECT_EQ(moved, 3) << "the lost folder, one folder of the loop, the orphan";
    EXPECT_EQ(parentOf(lostFolder), target);
    EXPECT_EQ(parentOf(inLost), lostFolder) << "entries of a lost folder keep their parent";
    EXPECT_EQ(parentOf(orphan), target);
    EXPECT_EQ(parentOf(kept), keep);
    // Either folder of the loop may be the one moved. Moving one breaks the cycle, and the other
    // stays under it.
    EXPECT_TRUE(parentOf(loopA) == target || parentOf(loopB) == target);
    // A second run finds nothing, so the first run left the whole tree reachable.
    EXPECT_EQ(RepairLostEntries(store(), target), 0) << "nothing left to repair";
}

// A transaction guard destroyed without Commit rolls back its own work. The nested guard's
// rollback leaves the outer guard's row in place until the outer guard also ends uncommitted.
TEST_F(StoreTest, UnfinishedTransactionRollsBack) {
    openNew();
    {
        auto t = db().BeginTrans();
        bookmark(1, QStringLiteral("vorläufig"));
        {
            auto inner = db().BeginTrans();
            bookmark(1, QStringLiteral("innen"));
        }
        EXPECT_EQ(count(QStringLiteral("Titel='innen'")), 0) << "the inner step rolled back alone";
        EXPECT_EQ(count(QStringLiteral("Titel='vorläufig'")), 1);
    }
    // Only root and trash remain after the outer guard ends without Commit.
    EXPECT_EQ(count(), 2);
}

// Works on the closed file with the sqlite3 shell: an integrity check, a read, and a written row
// that the store then finds by its title.
TEST_F(StoreTest, OtherSqliteProgramsSeeAConsistentFile) {
    const QString path = openNew();
    for (const char* t : {"Zebra", "Äpfel", "apfel", "Öl", "Birne"})
        bookmark(1, QString::fromUtf8(t));
    store().cDatabaseBase().CloseDB();
    // Output and error text are joined, so any shell error shows up in the compared string. The
    // 20000 ms wait keeps a hanging shell from stalling the test.
    const auto shell = [&](const QString& sql) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {path, sql});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError()).trimmed();
    };
    EXPECT_EQ(shell(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // Zebra is the first of the five bookmarks added after root 1 and trash 2, so it gets Id 3.
    EXPECT_EQ(shell(QStringLiteral("SELECT Id FROM Favoriten WHERE Parent=1 AND Titel='Zebra'")), QStringLiteral("3"));
    // An empty result means the shell printed no error for the insert.
    EXPECT_EQ(shell(QStringLiteral("INSERT INTO Favoriten (Titel, Ordner, Trash, Parent) VALUES ('Ärger', 0, 0, 1)")), QString());
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
    const long shellRow = long(db().Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Titel='Ärger'")).toLongLong());
    // Adding a bookmark with the same title under the same parent returns the existing row's id
    // instead of adding a new one.
    EXPECT_EQ(bookmark(1, QStringLiteral("Ärger")), shellRow) << "a row written elsewhere is found by the same-title rule";
    // "ärger" differs only in the case of its first letter and still gets a different id.
    EXPECT_NE(bookmark(1, QStringLiteral("ärger")), shellRow) << "titles match exactly as they are";
}
