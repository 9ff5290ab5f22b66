// The store file as the file system sees it: links, permissions, files that are not stores,
// other programs holding or changing the file, full and read-only media, leftovers.

#include "SmallMount.h"
#include "StoreFixture.h"

#include "core/clsSettings.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "store/modStoreMaintenance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives an empty array for an unreadable file, so byte comparisons fail instead of throwing.
QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Checks the full 16-byte header including its trailing NUL. The length argument is needed because
// the literal would otherwise end at that NUL.
bool IsPlainSqlite(const QString& file) { return ReadAll(file).startsWith(QByteArray("SQLite format 3\0", 16)); }

// Returns the permission bits together with the setuid, setgid and sticky bits, without the file
// type. The stat result is not checked, so a missing file gives 0 from the zeroed struct.
mode_t ModeOf(const QString& file) {
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_mode & 07777;
}

// Runs the sqlite3 shell: what another program does to the file.
int Sqlite(const QString& file, const QString& statements) {
    // The sqlite3 shell stands for another program that opens or changes the file.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, statements});
    p.waitForFinished(60000);
    // A crash or a kill gives -1; otherwise the result is the shell's exit code, 0 on success. The
    // wait is limited to 60000 ms.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Returns an empty text when no prompt was shown, so the startsWith and contains checks fail
// cleanly instead of reading from an empty list.
QString LastMessage(ScriptedPrompts& prompts) {
    return prompts.requests().isEmpty() ? QString() : prompts.requests().last().strText;
}

} // namespace

// Re-keying and compacting through a symbolic link must rewrite the target file. The link stays a
// link to the same target, the 0600 mode survives, and no helper file is left in the target's
// folder.
TEST_F(StoreTest, PasswordAndCompactionReplaceTheRealFileBehindALink) {
    QDir().mkpath(tempPath(QStringLiteral("daten")));
    const QString real = tempPath(QStringLiteral("daten/echt.lkh"));
    store().cDatabaseDefinition().CreateDB(real);
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(real, QString(), false));
    bookmark(1, QStringLiteral("geheimer Link"));
    store().cDatabaseBase().CloseDB();
    // The mode is set to 0600 beforehand, so the check after each rewrite shows that the mode
    // carried over to the new file.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    const QString link = tempPath(QStringLiteral("link.lkh"));
    ASSERT_TRUE(QFile::link(real, link));

    const auto expectLinkIntact = [&] {
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
        EXPECT_EQ(ModeOf(real), mode_t(0600));
        // QDir::Hidden lists dot files too, so a hidden leftover would also fail this check.
        EXPECT_EQ(QDir(tempPath(QStringLiteral("daten"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("echt.lkh")});
    };

    ASSERT_EQ(ChangeStorePassword(link, QString(), QStringLiteral("pw")), PasswordChange::Done);
    expectLinkIntact();
    EXPECT_FALSE(IsPlainSqlite(real));
    // The title text can no longer be found in the raw bytes.
    EXPECT_FALSE(ReadAll(real).contains("geheimer Link"));

    ASSERT_TRUE(clsDatabaseBase::DateiPacken(link, QStringLiteral("pw")));
    expectLinkIntact();
    EXPECT_FALSE(IsPlainSqlite(real));

    ASSERT_TRUE(store().cDatabaseBase().OpenDB(link, QStringLiteral("pw"), false));
    EXPECT_EQ(count(QStringLiteral("Titel='geheimer Link'")), 1);
}

// Both names share one inode. Password change and compaction are both refused, so the names are
// not split into separate files, and the content stays the same.
TEST_F(StoreTest, StoreWithSeveralHardLinksIsNotSplit) {
    const QString path = openNew();
    store().cDatabaseBase().CloseDB();
    const QString second = tempPath(QStringLiteral("zweiter-name.lkh"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
    const QByteArray before = ReadAll(path);

    EXPECT_EQ(ChangeStorePassword(path, QString(), QStringLiteral("pw")), PasswordChange::Failed);
    EXPECT_TRUE(LastMessage(prompts()).contains(QStringLiteral("mehrere feste Verknüpfungen"))) << LastMessage(prompts()).toStdString();
    // DateiPacken reports the refusal by throwing DbError, while ChangeStorePassword returns
    // Failed and shows a message.
    try {
        clsDatabaseBase::DateiPacken(path, QString());
        ADD_FAILURE() << "compaction of a hard-linked store went ahead";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.userText().contains(QStringLiteral("mehrere feste Verknüpfungen")));
    }
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(QFileInfo(path).size(), QFileInfo(second).size());
    struct stat a {}, b {};
    ::stat(QFile::encodeName(path).constData(), &a);
    ::stat(QFile::encodeName(second).constData(), &b);
    // The same inode and a link count of 2 show that both names still refer to one file.
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, nlink_t(2));
}

// CreateDB on a path an open session holds throws FileInUse and keeps the open store's data. Once
// the session is closed, the same call replaces the file with a fresh two-row store.
TEST_F(StoreTest, NewStoreRefusedOverAFileAnotherSessionHolds) {
    const QString path = openNew();
    bookmark(1, QStringLiteral("bleibt"));
    try {
        clsDatabaseDefinition().CreateDB(path);
        ADD_FAILURE() << "the open store was replaced";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), DbErr::FileInUse);
        EXPECT_TRUE(e.userText().startsWith(QStringLiteral("Die Datei wird von einem anderen Programm verwendet")));
    }
    EXPECT_EQ(count(QStringLiteral("Titel='bleibt'")), 1);
    store().cDatabaseBase().CloseDB();
    clsDatabaseDefinition().CreateDB(path);
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
    EXPECT_EQ(count(), 2);
}

// A database that has a Favoriten table, but not the store's columns, is refused with
// NoValidLKHFile and left byte for byte the same.
TEST_F(StoreTest, ForeignDatabaseWithAnEntryTableIsLeftByteIdentical) {
    const QString foreign = tempPath(QStringLiteral("fremd.db"));
    ASSERT_EQ(Sqlite(foreign, QStringLiteral("CREATE TABLE Favoriten (Id INTEGER, Name TEXT);"
                                             "INSERT INTO Favoriten VALUES (1, 'Kunde');")),
              0);
    const QByteArray before = ReadAll(foreign);
    EXPECT_FALSE(store().cDatabaseBase().OpenDB(foreign, QString(), false));
    EXPECT_EQ(LastMessage(prompts()), GetLanguageText(QStringLiteral("NoValidLKHFile"), QStringLiteral("cErrors")));
    EXPECT_EQ(ReadAll(foreign), before);
    // No journal file may appear next to the foreign file after the refused open.
    EXPECT_FALSE(QFile::exists(foreign + QStringLiteral("-journal")));
}

// An upgraded old store must sort titles by the settings' sort clause just as a new store does,
// placing "Äpfel" among the A titles ahead of Birne and Zebra.
TEST_F(StoreTest, UpgradedStoresSortInGermanOrderLikeNewOnes) {
    // The oldest layout, as an older program made it: text columns without a collation.
    const QString old = tempPath(QStringLiteral("alt.lkh"));
    ASSERT_EQ(Sqlite(old, QStringLiteral("CREATE TABLE Favoriten (Id INTEGER PRIMARY KEY AUTOINCREMENT, Titel TEXT(255), "
                                         "URL TEXT(255), Beschreibung LONGTEXT, Ordner BOOLEAN, Parent INTEGER, "
                                         "Stichworte LONGTEXT);"
                                         "INSERT INTO Favoriten (Titel, Ordner, Parent) VALUES ('Bookmarks', -1, 0);"
                                         "INSERT INTO Favoriten (Titel, URL, Ordner, Parent) VALUES "
                                         "('Apfel','http://a/',0,1),('Birne','http://b/',0,1),('Zebra','http://z/',0,1),"
                                         "('apfel','http://a2/',0,1),('Äpfel','http://a3/',0,1);")),
              0);
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(old, QString(), false));
    QStringList titles;
    auto rs = db().OpenRecordset(QStringLiteral("SELECT Titel FROM Favoriten WHERE Parent=1 AND Ordner=0") +
                                 cSettings->strSortSQL());
    for (; !rs->EOF_(); rs->MoveNext())
        titles << rs->Text(QStringLiteral("Titel"));
    // A plain byte order would give Apfel, Birne, Zebra, apfel, Äpfel, because lowercase letters
    // and Ä come after Z. The checks below only pass when Apfel and apfel, in either order, come
    // first, Äpfel third, then Birne and Zebra.
    ASSERT_EQ(titles.size(), 5);
    EXPECT_EQ(titles.mid(3), (QStringList{QStringLiteral("Birne"), QStringLiteral("Zebra")})) << titles.join(u',').toStdString();
    EXPECT_EQ(titles.at(2), QStringLiteral("Äpfel"));
}

// Open and write failures give messages that start with a plain cause and include the path where
// checked. No prompt in this test may contain the "Programm-Autor" text.
TEST_F(StoreTest, OpenAndWriteFailuresNameTheFileAndWhatToDo) {
    const QString path = openNew();
    bookmark(1, QStringLiteral("Eintrag"));
    store().cDatabaseBase().CloseDB();

    {
        // Someone compacts or re-keys the file right now.
        auto holder = clsDbDatabase::Open(path, true, QString());
        // An exclusive hold by another handle makes the shared open fail with the in-use message,
        // which names the path.
        EXPECT_FALSE(store().cDatabaseBase().OpenDB(path, QString(), false));
        EXPECT_TRUE(LastMessage(prompts()).startsWith(QStringLiteral("Die Datei wird von einem anderen Programm verwendet")))
            << LastMessage(prompts()).toStdString();
        EXPECT_TRUE(LastMessage(prompts()).contains(path));
    }

    const QString damaged = tempPath(QStringLiteral("kaputt.lkh"));
    {
        QByteArray bytes = ReadAll(path);
        // Makes sure the overwritten range lies well inside the file.
        ASSERT_GT(bytes.size(), 2048);
        // Overwrites bytes 100 to 1023 with a varying pattern but keeps the 100-byte SQLite
        // header. The file still begins like a database, but its first page is broken.
        for (int i = 100; i < 1024; ++i)
            bytes[i] = char(0xA5 ^ i);
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    EXPECT_FALSE(store().cDatabaseBase().OpenDB(damaged, QString(), false));
    EXPECT_TRUE(LastMessage(prompts()).startsWith(QStringLiteral("Die Datei ist beschädigt; versuchen Sie Datei → Reparieren")))
        << LastMessage(prompts()).toStdString();

    try {
        // The folder "fehlt" does not exist, so CreateDB throws with the missing-folder message.
        clsDatabaseDefinition().CreateDB(tempPath(QStringLiteral("fehlt/neu.lkh")));
        ADD_FAILURE() << "created in a missing folder";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.userText().startsWith(QStringLiteral("Der Ordner der Datei"))) << e.userText().toStdString();
    }
    // Checks every prompt shown during this test.
    for (const PromptRequest& text : std::as_const(prompts().requests()))
        EXPECT_FALSE(text.strText.contains(QStringLiteral("Programm-Autor")));
}

// Fills a 96k file system inside one transaction. The disk-full message names the path, the batch
// is rolled back, and the row saved before it remains.
TEST_F(StoreTest, FullDiskGivesItsOwnMessageAndKeepsTheStore) {
    SmallMount medium(tempPath(QStringLiteral("klein")), "96k");
    // SmallMount needs root. Without it the test is skipped rather than failed.
    if (!medium.ok())
        GTEST_SKIP() << "needs root to mount a small file system";
    const QString path = tempPath(QStringLiteral("klein/voll.lkh"));
    store().cDatabaseDefinition().CreateDB(path);
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
    const long kept = bookmark(1, QStringLiteral("bleibt"));
    try {
        auto trans = db().BeginTrans();
        // 200 entries with 4000 characters each add up to about 800,000 characters, far more than
        // 96k, so the medium fills before Commit.
        for (int i = 0; i < 200; ++i)
            data().AddFileToDb(1, QStringLiteral("Eintrag %1").arg(i), QStringLiteral("http://x/"),
                               QString(4000, QLatin1Char('x')), QString(), 0, true, false);
        trans->Commit();
        ADD_FAILURE() << "the medium did not fill up";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.userText().startsWith(QStringLiteral("Der Datenträger ist voll"))) << e.userText().toStdString();
        EXPECT_TRUE(e.userText().contains(path));
    }
    EXPECT_TRUE(exists(kept));
    // None of the batch's rows remain, so the failed transaction was rolled back.
    EXPECT_EQ(count(QStringLiteral("Titel LIKE 'Eintrag %'")), 0);
}

// A store on a medium made read-only opens in read-only mode. Reading works, DeleteTemporaryItems
// does not fail, and saving throws the read-only message while the edit stays pending.
TEST_F(StoreTest, ReadOnlyStoreOpensForViewing) {
    SmallMount medium(tempPath(QStringLiteral("cd")), "1m");
    if (!medium.ok())
        GTEST_SKIP() << "needs root to mount a read-only file system";
    const QString path = tempPath(QStringLiteral("cd/archiv.lkh"));
    store().cDatabaseDefinition().CreateDB(path);
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
    const long id = bookmark(1, QStringLiteral("Archiviert"));
    data().AddFileToDb(1, QStringLiteral("vorläufig"), QString(), QString(), QString(), 255, true, false);
    store().cDatabaseBase().CloseDB();
    ASSERT_TRUE(medium.makeReadOnly());

    // The streamed prompt text shows why the open failed, if it does.
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false)) << LastMessage(prompts()).toStdString();
    EXPECT_TRUE(db().blnReadOnly());
    data().DeleteTemporaryItems();
    EXPECT_EQ(read().GetBookmarkWithId(id)->strTitel(), QStringLiteral("Archiviert"));
    auto record = read().GetBookmarkWithId(id);
    record->setStrTitel(QStringLiteral("geändert"));
    try {
        record->Save();
        ADD_FAILURE() << "saved on a read-only medium";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.userText().startsWith(QStringLiteral("Die Datei ist schreibgeschützt"))) << e.userText().toStdString();
    }
    // The record keeps its unsaved change after the failed save.
    EXPECT_TRUE(record->Changed());
    // The entry added with 255 before the medium turned read-only is still there, so
    // DeleteTemporaryItems left the file unchanged.
    EXPECT_EQ(count(QStringLiteral("bytBewertung=255")), 1);
}

// A save that meets another connection's exclusive transaction throws FileInUse, emits no
// TitleChanged, keeps the edit pending and leaves no busy state. After the other side rolls back,
// the same record saves and emits once.
TEST_F(StoreTest, SaveWhileAnotherProgramHoldsTheStoreKeepsTheEditPending) {
    const QString path = openNew();
    const long id = bookmark(1, QStringLiteral("alt"));
    auto record = read().GetBookmarkWithId(id);
    QSignalSpy titles(record.get(), &clsBookmark::TitleChanged);
    record->setStrTitel(QStringLiteral("neu"));

    auto other = clsDbDatabase::Open(path, false, QString());
    // BEGIN EXCLUSIVE on a second connection keeps the store's connection from writing until the
    // ROLLBACK.
    other->Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        record->Save();
        ADD_FAILURE() << "saved into a store another program holds";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), DbErr::FileInUse);
        EXPECT_TRUE(e.userText().startsWith(QStringLiteral("Die Datei wird von einem anderen Programm verwendet")));
    }
    EXPECT_EQ(titles.count(), 0);
    EXPECT_TRUE(record->Changed());
    // busyDepth is back at 0, so the failed save left no busy state behind.
    EXPECT_EQ(prompts().busyDepth(), 0);
    other->Execute(QStringLiteral("ROLLBACK"));

    record->Save();
    EXPECT_EQ(titles.count(), 1);
    EXPECT_FALSE(record->Changed());
    EXPECT_EQ(db().Scalar(QStringLiteral("SELECT Titel FROM Favoriten WHERE Id=?"), {qlonglong(id)}).toString(),
              QStringLiteral("neu"));
}

// After another connection deletes the entry and its folder, saving the entry and requiring the
// folder both throw the "deleted meanwhile" message instead of writing.
TEST_F(StoreTest, EntriesAnotherProgramDeletedAreNotWrittenTo) {
    const QString path = openNew();
    const long folderId = folder(1, QStringLiteral("Ordner"));
    const long id = bookmark(folderId, QStringLiteral("Eintrag"));
    auto record = read().GetBookmarkWithId(id);
    record->setStrTitel(QStringLiteral("bearbeitet"));
    auto other = clsDbDatabase::Open(path, false, QString());
    other->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Id IN (?, ?)"), {qlonglong(id), qlonglong(folderId)});

    // Each pair names one write path, and both must throw DbError.
    for (const auto& [name, write] : {std::pair<const char*, std::function<void()>>{"save", [&] { record->Save(); }},
                                      {"add into", [&] { data().RequireFolder(folderId); }}}) {
        SCOPED_TRACE(name);
        try {
            write();
            ADD_FAILURE() << "wrote to an entry that is gone";
        } catch (const DbError& e) {
            EXPECT_EQ(e.userText(), QStringLiteral("Der Eintrag wurde inzwischen gelöscht."));
        }
    }
    // Only root and trash remain, so neither write recreated a deleted row.
    EXPECT_EQ(count(), 2);
    EXPECT_NE(other->DataVersion(), -1);
}

// Files named path + ".tmp", ".tmp-journal", ".rekey" and ".rekey-journal" are removed on the next
// open, leaving only the store.
TEST_F(StoreTest, LeftoversOfKilledRewritesGoOnTheNextOpen) {
    const QString path = openNew();
    store().cDatabaseBase().CloseDB();
    for (const char* suffix : {".tmp", ".tmp-journal", ".rekey", ".rekey-journal"}) {
        QFile f(path + QLatin1String(suffix));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("halb geschrieben");
    }
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
    // Hidden files are listed too, so a leftover of any of the four kinds would fail this check.
    EXPECT_EQ(QDir(dir().path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.lkh")});
}

// An error box shown after ClearLanguageTable still gets the caption "Fehler".
TEST_F(StoreTest, ErrorBoxBeforeTheLanguageTableHasItsCaption) {
    ClearLanguageTable();
    cErrors->ErrorMsg(QStringLiteral("Die Einstellungen sind beschädigt."));
    ASSERT_EQ(prompts().requests().size(), 1);
    EXPECT_EQ(prompts().requests().first().strCaption, QStringLiteral("Fehler"));
}

// Per-store keys use the file path with slashes turned into backslashes and the space into %20,
// escaped only once, so no "%25" appears. A key escaped twice is still read, and saving it writes
// the single-escaped form.
TEST_F(StoreTest, PerStoreKeysAreEscapedOnceAndOldOnesStillRead) {
    const QString store = QStringLiteral("/home/anna/Meine Links/x.lkh");
    SaveSetting(QStringLiteral("fileDependent"), store + QStringLiteral("_Shortcuts"), QStringLiteral("7"));
    // Opens the same user settings file the program uses, by organization and application name, to
    // read and write raw keys.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("LKH3"), QStringLiteral("LKH3"));
    const QString file = raw.fileName();
    const QString text = QString::fromUtf8(ReadAll(file));
    EXPECT_TRUE(text.contains(QStringLiteral("home\\anna\\Meine%20Links\\x.lkh_Shortcuts=7"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("%25"))) << text.toStdString();
    EXPECT_EQ(GetSetting(QStringLiteral("fileDependent"), store + QStringLiteral("_Shortcuts")), QStringLiteral("7"));

    // A key written the old way, escaped twice.
    raw.setValue(QStringLiteral("fileDependent/%2Falt%2Fa.lkh_Clipboard"), QStringLiteral("5"));
    // sync() writes the raw key to the file before GetSetting reads it.
    raw.sync();
    EXPECT_EQ(GetSetting(QStringLiteral("fileDependent"), QStringLiteral("/alt/a.lkh_Clipboard")), QStringLiteral("5"));
    // After this save, the file must hold the value in the single-escaped form, which the check
    // for "%25" below confirms.
    SaveSetting(QStringLiteral("fileDependent"), QStringLiteral("/alt/a.lkh_Clipboard"), QStringLiteral("6"));
    EXPECT_EQ(GetSetting(QStringLiteral("fileDependent"), QStringLiteral("/alt/a.lkh_Clipboard")), QStringLiteral("6"));
    EXPECT_FALSE(QString::fromUtf8(ReadAll(file)).contains(QStringLiteral("%25")));
}
