// The store engine against files it did not write itself: a store encrypted by the 3.x engine,
// stores with a damaged schema or a damaged header, and files that only look like stores.

#include "SmallMount.h"
#include "StoreFixture.h"

#include "store/modStoreMaintenance.h"

// Defined before the include so that sqlite3.h declares sqlite3_key, which OpensWithDefaults
// calls.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Password of the fixture store; kWrongPassword, by contrast, is the message shown for a bad
// password.
const QString kLegacyPassword = QStringLiteral("geheim-3x");
const QString kWrongPassword =
    QStringLiteral("Das angegebene Passwort ist falsch. Die Datenbank konnte nicht geöffnet werden.");

// An unreadable file gives an empty array, which differs from any real store content.
QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing ASSERT in this void helper returns only from the helper, not from the test.
void WriteAll(const QString& file, const QByteArray& content) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Whether the engine reads the file with its own settings and nothing else: what every later
// open of a migrated store relies on.
bool OpensWithDefaults(const QString& file, const QString& key) {
    // Opens read-only, sets the key and runs one query on sqlite_master; a key that does not
    // decrypt the file makes prepare or step fail.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (ok) {
        const QByteArray k = key.toUtf8();
        sqlite3_key(db, k.constData(), int(k.size()));
        sqlite3_stmt* stmt = nullptr;
        ok = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr) == SQLITE_OK &&
             sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
    }
    // Closed on every path, since sqlite3_open_v2 can hand back a handle even when opening fails.
    sqlite3_close_v2(db);
    return ok;
}

// Runs the sqlite3 shell: what another program does to the file.
int Sqlite(const QString& file, const QString& statements) {
    QProcess p;
    // A crash yields -1, kept apart from any exit code the shell returns.
    p.start(QStringLiteral("sqlite3"), {file, statements});
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList FilesIn(const QString& folder) {
    // Hidden and system files are included so that leftover journals or copies beside the store
    // show up; sorting by name keeps the comparison stable.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

class EngineUpgradeTest : public StoreTest {
protected:
    // A copy of the store the 3.x engine wrote, in a folder of its own.
    QString legacyCopy(const QString& folder = QStringLiteral("alt")) {
        // The old copy is removed first because QFile::copy does not overwrite, and the copy is
        // made owner-writable so the engine may rewrite it.
        QDir().mkpath(tempPath(folder));
        const QString path = tempPath(folder + QStringLiteral("/alt.lkh"));
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(LKH_FIXTURES_DIR "/store/sqlcipher3-encrypted.lkh"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // The entries the 3.x engine wrote, as this session reads them.
    QStringList legacyTitles() {
        QStringList titles;
        // Ordered by title so the result compares directly with kLegacyTitles.
        auto rs = db().OpenRecordset(QStringLiteral("SELECT Titel FROM Favoriten WHERE Parent<>0 ORDER BY Titel"));
        for (; !rs->EOF_(); rs->MoveNext())
            titles << rs->Text(QStringLiteral("Titel"));
        return titles;
    }
    const QStringList kLegacyTitles{QStringLiteral("Äpfel & Birnen"), QStringLiteral("Küche"),
                                    QStringLiteral("Nachrichten"), QStringLiteral("Papierkorb"),
                                    QStringLiteral("Wiki")};

    // A new plain store with a folder and a bookmark, closed.
    QString plainStore(const QString& name) {
        // Closed at the end so that tests can damage or encrypt the file while no session holds
        // it.
        const QString path = tempPath(name);
        store().cDatabaseDefinition().CreateDB(path);
        EXPECT_TRUE(store().cDatabaseBase().OpenDB(path, QString(), false));
        bookmark(folder(1, QStringLiteral("Küche")), QStringLiteral("Äpfel & Birnen"));
        store().cDatabaseBase().CloseDB();
        return path;
    }
};

} // namespace

TEST_F(EngineUpgradeTest, StoreOfTheOldEngineIsMigratedWhenOpenedForWriting) {
    const QString path = legacyCopy();
    const QByteArray original = ReadAll(path);
    // The fixture must fail with the defaults, or the migration would not be exercised.
    ASSERT_FALSE(OpensWithDefaults(path, kLegacyPassword)) << "the fixture is in the old format";

    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, kLegacyPassword, false));
    // The password was passed in, so no prompt asks for one.
    EXPECT_EQ(prompts().passwordRequests(), 0);
    EXPECT_EQ(legacyTitles(), kLegacyTitles);
    bookmark(1, QStringLiteral("nach der Umstellung"));
    store().cDatabaseBase().CloseDB();

    // After closing, the file opens with the defaults and the same password, so it was rewritten
    // in place, still encrypted.
    EXPECT_TRUE(OpensWithDefaults(path, kLegacyPassword));
    EXPECT_NE(ReadAll(path), original);
    EXPECT_FALSE(ReadAll(path).startsWith("SQLite format 3")) << "still encrypted";
    EXPECT_EQ(FilesIn(tempPath(QStringLiteral("alt"))), QStringList{QStringLiteral("alt.lkh")})
        << "no copy of the old file and nothing else is left beside the store";

    // Opened again (now without any migration), everything is there.
    ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, kLegacyPassword, true));
    EXPECT_EQ(count(QStringLiteral("Titel='nach der Umstellung'")), 1);
    EXPECT_EQ(count(QStringLiteral("Titel='Äpfel & Birnen'")), 1);
    EXPECT_EQ(db().Scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(EngineUpgradeTest, StoreOfTheOldEngineIsLeftAsItIsWhereItCannotBeRewritten) {
    // While another program has the store open, it keeps the file it opened: the session
    // works in the old format, and the next open on its own migrates.
    {
        const QString path = legacyCopy(QStringLiteral("geteilt"));
        const QByteArray original = ReadAll(path);
        // Another descriptor holding a shared flock keeps the file in the old format for this
        // session, which still reads every entry.
        const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
        ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, kLegacyPassword, false));
        EXPECT_EQ(legacyTitles(), kLegacyTitles);
        EXPECT_FALSE(OpensWithDefaults(path, kLegacyPassword));
        store().cDatabaseBase().CloseDB();
        // While the lock was held, not a byte of the file changed.
        EXPECT_EQ(ReadAll(path), original);
        ::close(other);

        // With the lock released, the next open on its own migrates the file.
        ASSERT_TRUE(store().cDatabaseBase().OpenDB(path, kLegacyPassword, false));
        store().cDatabaseBase().CloseDB();
        EXPECT_TRUE(OpensWithDefaults(path, kLegacyPassword));
        EXPECT_EQ(FilesIn(tempPath(QStringLiteral("geteilt"))), QStringList{QStringLiteral("alt.lkh")});
    }

    // On a read-only medium it is read, and not a byte changes.
    SmallMount medium(tempPath(QStringLiteral("cd")), "1m");
    if (!medium.ok())
        GTEST_SKIP() << "mounting a read-only medium needs root";
    const QString path = medium.path() + QStringLiteral("/alt.lkh");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LKH_FIXTURES_DIR "/store/sqlcipher3-encrypted.lkh"), path));
    const QByteArray original = ReadAll(path);
    // Made read-only only after the fixture is copied onto the medium.
    ASSERT_TRUE(medium.makeReadOnly());
    // clsDbDatabase::Open is called directly so the read-only flag it reports can be checked.
    auto ro = clsDbDatabase::Open(path, false, kLegacyPassword);
    EXPECT_TRUE(ro->blnReadOnly());
    EXPECT_EQ(ro->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Titel IN ('Küche','Äpfel & Birnen',"
                                        "'Nachrichten','Wiki')"))
                  .toLongLong(),
              4);
    ro.reset();
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(FilesIn(medium.path()), QStringList{QStringLiteral("alt.lkh")});
}

TEST_F(EngineUpgradeTest, WrongPasswordForAStoreOfTheOldEngineIsTheWrongPassword) {
    const QString path = legacyCopy();
    const QByteArray original = ReadAll(path);

    // A wrong password makes Open throw DbError, so reaching the next line counts as a failure.
    try {
        clsDbDatabase::Open(path, false, QStringLiteral("falsch"));
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), DbErr::WrongPassword);
        EXPECT_EQ(e.message(), QStringLiteral("Kein gültiges Kennwort."));
    }

    // The prompt is answered with a wrong password too, so OpenDB asks once, shows the
    // wrong-password text and fails.
    prompts().setNextPassword(QStringLiteral("falsch"));
    EXPECT_FALSE(store().cDatabaseBase().OpenDB(path, QString(), false));
    EXPECT_EQ(prompts().passwordRequests(), 1);
    EXPECT_EQ(prompts().texts(), QStringList{kWrongPassword});

    // The command-line tool reports the same text on stderr and exits with 1.
    const CliResult r = RunLkh({QStringLiteral("tree"), path}, {QStringLiteral("LKH_PASSWORD=falsch")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(kWrongPassword)) << r.err.toStdString();

    // None of the failed attempts wrote to the file or left anything beside it.
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(FilesIn(tempPath(QStringLiteral("alt"))), QStringList{QStringLiteral("alt.lkh")});

    // The right password through lkh reads the entries (and migrates the store on the way).
    const CliResult ok = RunLkh({QStringLiteral("tree"), path}, {QStringLiteral("LKH_PASSWORD=") + kLegacyPassword});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QStringLiteral("Äpfel & Birnen"))) << ok.out.toStdString();
}

// Made here from a fresh store with the sqlite3 shell, as another program could have done it.
TEST_F(EngineUpgradeTest, MalformedSchemaIsADamagedStoreNeverACrash) {
    struct Row {
        const char* name;
        const char* statements;
    };
    // Each row edits sqlite_master through writable_schema so that part of the schema no longer
    // parses.
    const Row rows[] = {
        {"entry table with a cut-off statement",
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql='CREATE TABLE Favoriten(' WHERE name='Favoriten';"},
        {"extra row that is no statement",
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table','Kaputt','Kaputt',0,'CREATE TABLE "
         "Kaputt(Id INTEGER,');"},
        {"extra index on a missing table",
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('index','kaputt_idx','Fehlt',0,'CREATE INDEX "
         "kaputt_idx ON');"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh plain store for each row, named after the row.
        const QString path = plainStore(QLatin1String(r.name) + QStringLiteral(".lkh"));
        ASSERT_EQ(Sqlite(path, QString::fromLatin1(r.statements)), 0);
        const QByteArray damaged = ReadAll(path);
        const QString damagedText = StoreProblemText(StoreProblem::Damaged, path);

        prompts().clear();
        // OpenDB shows only the damaged-store text and never asks for a password.
        EXPECT_FALSE(store().cDatabaseBase().OpenDB(path, QString(), false));
        EXPECT_EQ(prompts().texts(), QStringList{damagedText});
        EXPECT_EQ(prompts().passwordRequests(), 0);

        // Every lkh command, whether it reads or writes, must fail with exit code 1 and the
        // damaged message and must not mention a password.
        for (const QStringList& args :
             {QStringList{QStringLiteral("tree"), path}, QStringList{QStringLiteral("info"), path},
              QStringList{QStringLiteral("search"), path, QStringLiteral("Birnen")},
              QStringList{QStringLiteral("add"), path, QStringLiteral("--folder"), QStringLiteral("1"),
                          QStringLiteral("t"), QStringLiteral("http://example.org/")}}) {
            SCOPED_TRACE(args.first().toStdString());
            const CliResult c = RunLkh(args);
            EXPECT_EQ(c.exitCode, 1) << "exit code -1 is a crash";
            EXPECT_TRUE(c.err.contains(QStringLiteral("beschädigt"))) << c.err.toStdString();
            EXPECT_FALSE(c.err.contains(QStringLiteral("Kennwort"))) << c.err.toStdString();
        }
        // Neither the GUI open nor the tool changed the damaged file.
        EXPECT_EQ(ReadAll(path), damaged);
    }
}

TEST_F(EngineUpgradeTest, DamagedHeaderIsNotTakenForAPassword) {
    const QString plain = plainStore(QStringLiteral("vorlage.lkh"));
    const QByteArray good = ReadAll(plain);
    // Bytes up to 17 are changed below, so the store must be longer than its header.
    ASSERT_GE(good.size(), 4096);
    ASSERT_EQ(good.size() % 512, 0) << "the size alone looks like an encrypted store";

    struct Row {
        const char* name;
        QByteArray content;
        int number; // what the engine throws
        QString (*message)(const QString& path);
    };
    const auto damagedHeader = [](const QString& p) { return StoreProblemText(StoreProblem::DamagedHeader, p); };
    const auto damaged = [](const QString& p) { return StoreProblemText(StoreProblem::Damaged, p); };
    const auto notAStore = [](const QString&) { return QStringLiteral("Konnte die Bookmark-Datenbank nicht öffnen!"); };
    QByteArray oneByte = good;
    oneByte[3] = 'X'; // "SQLXte format 3"
    QByteArray twoBytes = good;
    twoBytes[0] = 's';
    twoBytes[15] = '\x01';
    // In the SQLite file format, bytes 16 and 17 hold the page size big-endian; 0x0003 gives 3,
    // which is no valid page size.
    QByteArray pageSize = good; // the header is intact, the page size behind it is not
    pageSize[16] = '\x00';
    pageSize[17] = '\x03';
    QByteArray zeroed = good;
    // Wiping the 16-byte magic string leaves nothing that marks the file as SQLite, so it counts
    // as no database at all.
    zeroed.replace(0, 16, QByteArray(16, '\0'));
    // Exactly 4096 bytes of text, a size that passes the same multiple-of-512 check.
    QByteArray text = QByteArray("Das ist keine Datenbank, nur Text.\n").repeated(128).left(4096);
    const Row rows[] = {
        {"one header byte changed", oneByte, DbErr::Corrupt, damagedHeader},
        {"two header bytes changed", twoBytes, DbErr::Corrupt, damagedHeader},
        {"intact header, damage behind it", pageSize, DbErr::Corrupt, damaged},
        {"header wiped with zeros", zeroed, DbErr::NotADatabase, notAStore},
        {"text of a whole page", text, DbErr::NotADatabase, notAStore},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = tempPath(QLatin1String(r.name) + QStringLiteral(".lkh"));
        WriteAll(path, r.content);

        // With and without a password, the engine throws the same error number, so header damage
        // is never reported as a password problem.
        for (const QString& password : {QString(), QStringLiteral("irgendwas")}) {
            try {
                clsDbDatabase::Open(path, false, password);
                ADD_FAILURE() << "opened";
            } catch (const DbError& e) {
                EXPECT_EQ(e.number(), r.number) << e.message().toStdString();
            }
        }

        prompts().clear();
        EXPECT_FALSE(store().cDatabaseBase().OpenDB(path, QString(), false));
        EXPECT_EQ(prompts().passwordRequests(), 0) << "no password is asked for";
        EXPECT_EQ(prompts().texts(), QStringList{r.message(path)});

        const CliResult c = RunLkh({QStringLiteral("info"), path});
        EXPECT_EQ(c.exitCode, 1);
        EXPECT_TRUE(c.err.contains(r.message(path))) << c.err.toStdString();
        // No open attempt writes to the damaged file.
        EXPECT_EQ(ReadAll(path), r.content);
    }

    // An encrypted store of the same size still asks for its password.
    ASSERT_EQ(ChangeStorePassword(plain, QString(), QStringLiteral("pw")), PasswordChange::Done);
    prompts().clear();
    // The first prompt is cancelled, so the open fails after one request; answering pw next opens
    // the store.
    prompts().setNextPassword(std::nullopt);
    EXPECT_FALSE(store().cDatabaseBase().OpenDB(plain, QString(), false));
    EXPECT_EQ(prompts().passwordRequests(), 1);
    prompts().setNextPassword(QStringLiteral("pw"));
    EXPECT_TRUE(store().cDatabaseBase().OpenDB(plain, QString(), false));
}
