// The store commands of lkh, run as the real program against store files in a temporary folder.

#include "LkhTest.h"

#include "core/modSettingsStore.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Expected stderr text when LKH_PASSWORD holds a wrong password. Checks use contains(), so the
// program may print more around it.
const QString kWrongPassword =
    QStringLiteral("Das angegebene Passwort ist falsch. Die Datenbank konnte nicht geöffnet werden.");
// Expected stderr text when passwd or compact cannot get the store to itself because another
// connection holds it open.
const QString kExclusive = QStringLiteral("Die Datenbank konnte nicht exklusiv geöffnet werden!");

// Outcome of one run of the sqlite3 shell. exitCode stays -1 unless the process ended normally,
// and both streams are decoded as UTF-8 so non-ASCII titles compare as QStrings.
struct ShellResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// The plain sqlite3 shell: what any other program sees in the file.
ShellResult Sqlite(const QString& file, const QString& statement) {
    // Each call gets its own process, so nothing of one query carries over to the next.
    QProcess p;
    // File and statement go in as separate arguments, not through a shell, so quotes in the
    // statement need no escaping. Dot commands such as .schema work the same way.
    p.start(QStringLiteral("sqlite3"), {file, statement});
    // The result of the wait is not checked. The exit status and output are read from the process
    // afterwards.
    p.waitForFinished(60000);
    // An abnormal end maps to -1, so a crashed shell never looks like success. Callers expecting a
    // refusal only test for a non-zero code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns an empty array when the file cannot be opened. For a missing path, a before/after
// comparison therefore also shows that no file was created.
QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every test starts from a fresh store x.lkh, made with the real `new` command in the fixture's
// temporary folder.
class CliStoreTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        // All helpers below work on this one path through the field file.
        file = tempPath(QStringLiteral("x.lkh"));
        const CliResult r = RunLkh({QStringLiteral("new"), file});
        // ASSERT in SetUp stops the test before its body runs if the store could not be made.
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    // Puts the store path right after the command name, e.g. {"add","--folder","1",...} becomes
    // {"add", file, "--folder","1",...}. args is taken by value so the caller's list is untouched,
    // and it must hold at least the command.
    CliResult Lkh(QStringList args, const QStringList& env = {}) {
        args.insert(1, file);
        return RunLkh(args, env);
    }

    // Runs a command that prints an id and returns it.
    long AddId(const QStringList& args) {
        // EXPECT, not ASSERT: a failed command is reported and the test goes on with whatever id
        // was parsed.
        const CliResult r = Lkh(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        bool ok = false;
        // trimmed() drops the trailing newline. If the output is no number, ok is false and id is
        // 0.
        const long id = r.out.trimmed().toLong(&ok);
        EXPECT_TRUE(ok) << r.out.toStdString();
        return id;
    }
    long Mkdir(long parent, const QString& title) {
        // As checked further down, a folder whose title already exists under the same parent gives
        // back the existing id.
        return AddId({QStringLiteral("mkdir"), QStringLiteral("--folder"), QString::number(parent), title});
    }
    // The "--" ends option parsing, so titles that start with dashes, such as "--kein Schalter",
    // are taken as the title and not as a switch.
    long Add(long parent, const QString& title, const QString& url = QStringLiteral("http://example.org/")) {
        return AddId({QStringLiteral("add"), QStringLiteral("--folder"), QString::number(parent), QStringLiteral("--"),
                      title, url});
    }

    QString Tree(const QStringList& extra = {}, const QStringList& env = {}) {
        // Extra options follow the command and path; env carries the password variables for
        // protected stores.
        const CliResult r = Lkh(QStringList{QStringLiteral("tree")} + extra, env);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out;
    }

    QString Query(const QString& statement) {
        // Reads through the plain sqlite3 shell and not through lkh, so it shows what is really in
        // the file.
        const ShellResult r = Sqlite(file, statement);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Trimming lets single-value results compare directly with strings such as "2".
        return r.out.trimmed();
    }

    // Writes a damaged state straight into the file, as only a broken program or disk could.
    void Damage(const QStringList& statements) {
        // Bypasses lkh entirely. The statements run in order and their results are not checked
        // here, so their effect shows only through the commands run afterwards.
        auto db = clsDbDatabase::Open(file, false, QString());
        for (const QString& s : statements)
            db->Execute(s);
    }

    QString file;
};

TEST_F(CliStoreTest, NewStoreHasRootAndTrashAndBothTablesAndIsNotOverwritten) {
    // A new store holds the root with id 1 and the trash with id 2. Tree indents two spaces per
    // level.
    EXPECT_EQ(Tree(), QStringLiteral("Bookmarks\n  Papierkorb\n"));
    EXPECT_EQ(Tree({QStringLiteral("--ids")}), QStringLiteral("[1] Bookmarks\n  [2] Papierkorb\n"));

    // .schema prints the CREATE statements of every table in the file.
    const QString schema = Query(QStringLiteral(".schema"));
    // Each of the two tables is compared with the field list of clsDatabaseDefinition, so the file
    // and the definition cannot drift apart unnoticed.
    for (const auto& [table, fields] :
         {std::pair{QStringLiteral("Favoriten"), clsDatabaseDefinition::FavoritenFields()},
          std::pair{QStringLiteral("Sync_3_0_0"), clsDatabaseDefinition::SyncFields()}}) {
        // The pattern allows an optional IF NOT EXISTS and needs the table name in double quotes.
        const qsizetype start =
            schema.indexOf(QRegularExpression(QStringLiteral("CREATE TABLE (IF NOT EXISTS )?\"%1\"").arg(table)));
        // ASSERT ends the test here, so mid() below is never called with a start of -1.
        ASSERT_GE(start, 0) << schema.toStdString();
        // Cuts from the CREATE up to the next ';', so a column of the other table cannot satisfy
        // the check. If no ';' follows, the negative length makes mid() take the rest of the text.
        const QString definition = schema.mid(start, schema.indexOf(QLatin1Char(';'), start) - start);
        // Each field must appear as its quoted name, a space, then exactly the text SqlType gives
        // for it.
        for (const DbField& f : fields)
            EXPECT_TRUE(definition.contains(QStringLiteral("\"%1\" %2").arg(f.strName, clsDbDatabase::SqlType(f))))
                << table.toStdString() << "." << f.strName.toStdString();
    }

    // A bookmark in the store makes any overwrite by the next `new` visible.
    Add(1, QStringLiteral("bleibt"));
    const CliResult again = RunLkh({QStringLiteral("new"), file});
    // `new` on an existing file fails with exit code 1 and leaves the bookmark in place.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("existiert bereits"))) << again.err.toStdString();
    EXPECT_TRUE(Tree().contains(QStringLiteral("bleibt")));

    // --force replaces the store, so the tree shrinks back to root and trash.
    EXPECT_EQ(RunLkh({QStringLiteral("new"), file, QStringLiteral("--force")}).exitCode, 0);
    EXPECT_EQ(Tree(), QStringLiteral("Bookmarks\n  Papierkorb\n"));
}

TEST_F(CliStoreTest, PasswordEncryptsTheFileSurvivesCompactingAndCanBeRemoved) {
    Add(1, QStringLiteral("geheimer Link"));
    // The new password comes from LKH_NEW_PASSWORD. The space and the non-ASCII letter check that
    // the value is taken whole and in UTF-8.
    const CliResult set = Lkh({QStringLiteral("passwd")}, {QStringLiteral("LKH_NEW_PASSWORD=Sesam öffne")});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();

    // Once encrypted, the plain shell cannot read the table and exits non-zero.
    EXPECT_NE(Sqlite(file, QStringLiteral("SELECT count(*) FROM Favoriten")).exitCode, 0);
    // The title must not appear anywhere in the raw bytes.
    EXPECT_FALSE(ReadAll(file).contains("geheimer Link"));

    // A wrong LKH_PASSWORD gives exit code 1 and the wrong-password message.
    const CliResult wrong = Lkh({QStringLiteral("tree")}, {QStringLiteral("LKH_PASSWORD=falsch")});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(kWrongPassword)) << wrong.err.toStdString();
    // Without a terminal and without LKH_PASSWORD there is nobody to ask.
    const CliResult none = Lkh({QStringLiteral("tree")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("kein Kennwort angegeben"))) << none.err.toStdString();

    const QStringList right{QStringLiteral("LKH_PASSWORD=Sesam öffne")};
    // The bookmark follows the trash because folders are listed before bookmarks.
    EXPECT_EQ(Tree({}, right), QStringLiteral("Bookmarks\n  Papierkorb\n  geheimer Link\n"));
    EXPECT_TRUE(Lkh({QStringLiteral("info")}, right).out.contains(QStringLiteral("Kennwortschutz: ja")));

    const CliResult compact = Lkh({QStringLiteral("compact")}, right);
    ASSERT_EQ(compact.exitCode, 0) << compact.err.toStdString();
    // Only x.lkh remains in the folder, so compact leaves no temporary or backup file beside the
    // store.
    EXPECT_EQ(QDir(dir().path()).entryList(QDir::Files), QStringList{QStringLiteral("x.lkh")});
    // The compacted file is still protected: the wrong password is still refused.
    EXPECT_EQ(Lkh({QStringLiteral("tree")}, {QStringLiteral("LKH_PASSWORD=falsch")}).exitCode, 1);
    EXPECT_EQ(Tree({}, right), QStringLiteral("Bookmarks\n  Papierkorb\n  geheimer Link\n"));

    // Removing protection needs the current password in LKH_PASSWORD.
    const CliResult removed = Lkh({QStringLiteral("passwd"), QStringLiteral("--remove")}, right);
    ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    // The plain shell reads the row again. The bookmark has Id 3 because root and trash took 1 and
    // 2.
    EXPECT_EQ(Query(QStringLiteral("SELECT Titel FROM Favoriten WHERE Id=3")), QStringLiteral("geheimer Link"));
    EXPECT_TRUE(Lkh({QStringLiteral("info")}).out.contains(QStringLiteral("Kennwortschutz: nein")));
}

TEST_F(CliStoreTest, PasswordAndCompactRefusedWhileAnotherProgramHasTheStoreOpen) {
    Add(1, QStringLiteral("Eintrag"));
    {
        // This connection stays open until the end of the block, standing in for another program
        // using the store.
        auto holder = clsDbDatabase::Open(file, false, QString());
        // The bytes before the refused commands, to show that neither of them wrote anything.
        const QByteArray before = ReadAll(file);
        for (const QString& command : {QStringLiteral("passwd"), QStringLiteral("compact")}) {
            SCOPED_TRACE(command.toStdString());
            // LKH_NEW_PASSWORD is given to both commands so that passwd fails for the lock and not
            // for a missing password.
            const CliResult r = Lkh({command}, {QStringLiteral("LKH_NEW_PASSWORD=neu")});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(kExclusive)) << r.err.toStdString();
            EXPECT_EQ(ReadAll(file), before);
        }
        // Reading beside another program is fine.
        EXPECT_TRUE(Tree().contains(QStringLiteral("Eintrag")));
    }
    // With the holder gone at the end of the block, the same passwd call succeeds.
    EXPECT_EQ(Lkh({QStringLiteral("passwd")}, {QStringLiteral("LKH_NEW_PASSWORD=neu")}).exitCode, 0);
    // The file is now encrypted, so the plain shell fails.
    EXPECT_NE(Sqlite(file, QStringLiteral("SELECT 1 FROM Favoriten")).exitCode, 0);
}

TEST_F(CliStoreTest, PasswdNeedsANewPasswordOrRemoveAndNewNeverReplacesAnOpenStore) {
    Add(1, QStringLiteral("Eintrag"));
    const QByteArray before = ReadAll(file);
    // message is searched in stdout and stderr together, since the notice for the last case comes
    // on a successful run.
    struct Case {
        const char* name;
        QStringList args;
        QStringList env;
        int exitCode;
        QString message;
    };
    // Exit code 2 marks argument errors. The empty variable must point to --remove, and giving
    // both must report that they exclude each other. --remove on an unprotected store succeeds
    // with a notice.
    const Case cases[] = {
        {"variable not set", {QStringLiteral("passwd")}, {}, 2, QStringLiteral("LKH_NEW_PASSWORD")},
        {"variable empty", {QStringLiteral("passwd")}, {QStringLiteral("LKH_NEW_PASSWORD=")}, 2,
         QStringLiteral("--remove")},
        {"both", {QStringLiteral("passwd"), QStringLiteral("--remove")}, {QStringLiteral("LKH_NEW_PASSWORD=x")}, 2,
         QStringLiteral("exclude")},
        {"remove without protection", {QStringLiteral("passwd"), QStringLiteral("--remove")}, {}, 0,
         QStringLiteral("keinen Kennwortschutz")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = Lkh(c.args, c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE((r.out + r.err).contains(c.message)) << (r.out + r.err).toStdString();
        // No case may change the file, not even the one that exits 0.
        EXPECT_EQ(ReadAll(file), before);
    }

    // Open until the end of the test, so the store is in use while `new --force` runs.
    auto holder = clsDbDatabase::Open(file, false, QString());
    const CliResult replaced = RunLkh({QStringLiteral("new"), file, QStringLiteral("--force")});
    // Even with --force, `new` refuses to replace a store that is in use, exiting 1.
    EXPECT_EQ(replaced.exitCode, 1);
    EXPECT_TRUE(replaced.err.contains(QStringLiteral("Die Datei wird von einem anderen Programm verwendet")))
        << replaced.err.toStdString();
    EXPECT_FALSE(replaced.err.contains(QStringLiteral("Programm-Autor")));
    // The holder still finds its row, so the file under it was not replaced.
    EXPECT_EQ(holder->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Titel='Eintrag'")).toInt(), 1);
}

TEST_F(CliStoreTest, SymlinkedPrivateStoreStaysALinkAndPrivateAndIsEncrypted) {
    Add(1, QStringLiteral("geheimer Link"));
    // Only the owner may read and write the store.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    const QString link = tempPath(QStringLiteral("verweis.lkh"));
    // The commands below are all given the link, never the target itself.
    ASSERT_TRUE(QFile::link(file, link));
    const CliResult set = RunLkh({QStringLiteral("passwd"), link}, {QStringLiteral("LKH_NEW_PASSWORD=Sesam")});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    const CliResult compact = RunLkh({QStringLiteral("compact"), link}, {QStringLiteral("LKH_PASSWORD=Sesam")});
    ASSERT_EQ(compact.exitCode, 0) << compact.err.toStdString();
    // The path is still a symlink afterwards, so the rewrites by passwd and compact went to the
    // target rather than replacing the link with a file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // ReadUser and WriteUser appear because the test process owns the file. No group or other bits
    // may have been added.
    EXPECT_EQ(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The target file itself is encrypted.
    EXPECT_NE(Sqlite(file, QStringLiteral("SELECT count(*) FROM Favoriten")).exitCode, 0);
    EXPECT_FALSE(ReadAll(file).contains("geheimer Link"));
    const CliResult tree = RunLkh({QStringLiteral("tree"), link}, {QStringLiteral("LKH_PASSWORD=Sesam")});
    EXPECT_TRUE(tree.out.contains(QStringLiteral("geheimer Link"))) << tree.err.toStdString();
}

TEST_F(CliStoreTest, FilesThatAreNoStoreGiveAMessageAndStayUntouched) {
    const QString foreign = tempPath(QStringLiteral("fremd.db"));
    // A valid SQLite database, but with an unrelated table.
    ASSERT_EQ(
        Sqlite(foreign, QStringLiteral("CREATE TABLE Kunden (Name TEXT); INSERT INTO Kunden VALUES ('x');")).exitCode,
        0);
    // A text file that is no database at all.
    const QString text = tempPath(QStringLiteral("text.lkh"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Das ist keine Datenbank.\n");
    }
    const QString truncated = tempPath(QStringLiteral("kurz.lkh"));
    {
        QFile f(truncated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A real store cut off after its first 1500 bytes.
        f.write(ReadAll(file).left(1500));
    }
    struct Case {
        const char* name;
        QString path;
        QString message;
    };
    // The truncated store has no fixed message, so for it only exit code 1 and a non-empty stderr
    // are checked.
    const Case cases[] = {
        {"missing file", tempPath(QStringLiteral("fehlt.lkh")), QStringLiteral("wurde nicht gefunden")},
        {"text file", text, QStringLiteral("Konnte die Bookmark-Datenbank nicht öffnen!")},
        {"database of another program", foreign,
         QStringLiteral("Die angegebene Datei ist keine gültige Bookmark-Datei.")},
        {"truncated store", truncated, QString()},
    };
    for (const Case& c : cases) {
        // Both a reading and a changing command must refuse each file.
        for (const QString& command : {QStringLiteral("tree"), QStringLiteral("add")}) {
            SCOPED_TRACE(std::string(c.name) + " / " + command.toStdString());
            // For the missing file this is empty both times, which also shows that add created no
            // file.
            const QByteArray before = ReadAll(c.path);
            QStringList args{command, c.path};
            // add needs a folder, a title and a URL, here "t" and "u".
            if (command == QLatin1String("add"))
                args << QStringLiteral("--folder") << QStringLiteral("1") << QStringLiteral("t") << QStringLiteral("u");
            const CliResult r = RunLkh(args);
            EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
            EXPECT_FALSE(r.err.trimmed().isEmpty());
            if (!c.message.isEmpty()) {
                EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
            }
            // Even a refused add must leave the file byte for byte as it was.
            EXPECT_EQ(ReadAll(c.path), before);
        }
    }
}

TEST_F(CliStoreTest, AddAndMkdirFollowTheSameTitleRulesAndStoreTheirFields) {
    const long folder = Mkdir(1, QStringLiteral("Suchmaschinen"));
    // A second mkdir with the same title under the same parent returns the first folder's id
    // instead of adding one.
    EXPECT_EQ(Mkdir(1, QStringLiteral("Suchmaschinen")), folder);

    // The URL has no scheme and must be stored exactly as typed.
    const long id = AddId({QStringLiteral("add"), QStringLiteral("--folder"), QString::number(folder),
                           QStringLiteral("Suche"), QStringLiteral("www.example.org"), QStringLiteral("--description"),
                           QStringLiteral("Eine Beschreibung"), QStringLiteral("--keywords"),
                           QStringLiteral("suche web"), QStringLiteral("--rating"), QStringLiteral("3")});
    // SQLite's || yields NULL if any part is NULL, so a match also proves that every listed column
    // was filled. Bookmarks store 0 in Ordner.
    EXPECT_EQ(
        Query(QStringLiteral("SELECT Titel||'|'||URL||'|'||Beschreibung||'|'||Stichworte||'|'||bytBewertung||'|'||"
                             "Ordner||'|'||Parent FROM Favoriten WHERE Id=%1")
                  .arg(id)),
        QStringLiteral("Suche|www.example.org|Eine Beschreibung|suche web|3|0|%1").arg(folder));

    // Same title in the same folder with another URL: the existing id is printed, stderr says
    // nothing was added, and the exit code is not checked.
    const CliResult same = Lkh({QStringLiteral("add"), QStringLiteral("--folder"), QString::number(folder),
                                QStringLiteral("Suche"), QStringLiteral("http://anders.example/")});
    EXPECT_EQ(same.out.trimmed(), QString::number(id));
    EXPECT_TRUE(same.err.contains(QStringLiteral("es wurde nichts hinzugefügt"))) << same.err.toStdString();
    // --force adds the duplicate anyway under a new id.
    const long forced =
        AddId({QStringLiteral("add"), QStringLiteral("--folder"), QString::number(folder), QStringLiteral("Suche"),
               QStringLiteral("http://anders.example/"), QStringLiteral("--force")});
    EXPECT_NE(forced, id);
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Titel='Suche'")), QStringLiteral("2"));
}

TEST_F(CliStoreTest, AddAndMkdirRefuseBadTargetsAndArguments) {
    const long bookmark = Add(1, QStringLiteral("Lesezeichen"));
    const QString b = QString::number(bookmark);
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString message;
    };
    // Exit code 1 is for targets that are wrong in the store, 2 for bad arguments. A rating of 5
    // and a rating of -1 are both refused.
    const Case cases[] = {
        {"folder missing", {"add", "--folder", "99", "t", "u"}, 1, QStringLiteral("Der Ordner 99 existiert nicht.")},
        {"folder is a bookmark", {"add", "--folder", b, "t", "u"}, 1, QStringLiteral("ist kein Ordner")},
        {"mkdir into a bookmark", {"mkdir", "--folder", b, "t"}, 1, QStringLiteral("ist kein Ordner")},
        {"rating too high", {"add", "--folder", "1", "t", "u", "--rating", "5"}, 2, QStringLiteral("--rating")},
        {"rating negative", {"add", "--folder", "1", "t", "u", "--rating", "-1"}, 2, QStringLiteral("--rating")},
        {"no folder", {"add", "t", "u"}, 2, QStringLiteral("--folder")},
        {"folder not a number", {"mkdir", "--folder", "eins", "t"}, 2, QStringLiteral("--folder")},
        {"url missing", {"add", "--folder", "1", "t"}, 2, QStringLiteral("usage")},
    };
    // The row count before the cases, to show that none of them inserted anything.
    const QString before = Query(QStringLiteral("SELECT count(*) FROM Favoriten"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = Lkh(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM Favoriten")), before);
}

TEST_F(CliStoreTest, TitlesWithSpecialCharactersRoundTripAndAreFoundAsTheyAre) {
    const long folder = Mkdir(1, QStringLiteral("Sonderzeichen"));
    // "100%" vs "100x" and "a_c" vs "abc" would match each other under SQL LIKE wildcards. The
    // quotes, backslashes and "' OR 1=1 --" must be stored as text; the non-Latin titles check
    // Unicode.
    const QStringList titles{
        QStringLiteral("It's \"quoted\""),
        QStringLiteral("a|b"),
        QStringLiteral("100%"),
        QStringLiteral("100x"),
        QStringLiteral("a_c"),
        QStringLiteral("abc"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("Größe Übermaß"),
        QStringLiteral("Москва"),
        QStringLiteral("東京の地図"),
        QStringLiteral("--kein Schalter"),
        QStringLiteral("' OR 1=1 --"),
    };
    QHash<QString, long> ids;
    for (const QString& t : titles) {
        const long id = Add(folder, t);
        // A new id must differ from all earlier ones, otherwise the duplicate-title lookup matched
        // a different title.
        EXPECT_FALSE(ids.values().contains(id)) << t.toStdString() << " was matched with another title";
        ids.insert(t, id);
    }
    const QString tree = Tree({QStringLiteral("--ids")});
    for (const QString& t : titles) {
        SCOPED_TRACE(t.toStdString());
        // Each title must appear as its own line, four spaces deep under the folder, with its id
        // in brackets.
        EXPECT_TRUE(tree.contains(QStringLiteral("\n    [%1] %2\n").arg(ids.value(t)).arg(t))) << tree.toStdString();
        // Adding the same title again finds the exact entry and returns its id.
        EXPECT_EQ(Add(folder, t), ids.value(t));
    }
    // Twelve titles, twelve rows: no Add call inserted twice.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Parent=%1").arg(folder)),
              QString::number(titles.size()));
}

TEST_F(CliStoreTest, TreeFollowsTheConfiguredOrderAndDepth) {
    for (const QString& t :
         {QStringLiteral("Zebra"), QStringLiteral("Birne"), QStringLiteral("Äpfel"), QStringLiteral("apfel")})
        Add(1, t);
    const long zulu = Mkdir(1, QStringLiteral("Zulu"));
    Mkdir(1, QStringLiteral("Alpha"));
    Add(Mkdir(zulu, QStringLiteral("tief")), QStringLiteral("ganz tief"));

    // By default folders come before bookmarks. Code-point order would put "Birne" (B=0x42) before
    // "apfel" (a=0x61) and "Äpfel" after "Zebra", so the expected order shows a case- and
    // umlaut-aware comparison.
    EXPECT_EQ(Tree(), QStringLiteral("Bookmarks\n  Alpha\n  Zulu\n    tief\n      ganz tief\n  Papierkorb\n  apfel\n"
                                     "  Äpfel\n  Birne\n  Zebra\n"));
    // The root counts as level 1, so depth 1 prints only the root.
    EXPECT_EQ(Tree({QStringLiteral("--depth"), QStringLiteral("1")}), QStringLiteral("Bookmarks\n"));
    // Depth 3 shows "tief" on level 3 and cuts "ganz tief" on level 4.
    EXPECT_EQ(
        Tree({QStringLiteral("--depth"), QStringLiteral("3")}),
        QStringLiteral("Bookmarks\n  Alpha\n  Zulu\n    tief\n  Papierkorb\n  apfel\n  Äpfel\n  Birne\n  Zebra\n"));
    // Depth 0 is an argument error, exit code 2.
    EXPECT_EQ(Lkh({QStringLiteral("tree"), QStringLiteral("--depth"), QStringLiteral("0")}).exitCode, 2);

    // Sorted by title alone, descending: folders and bookmarks mix.
    SaveSetting(QStringLiteral("settings"), QStringLiteral("SortKey0"), QStringLiteral("1"));
    // Together with the next line these settings select the descending title-only sort that the
    // comment above describes.
    SaveSetting(QStringLiteral("settings"), QStringLiteral("SortAsc0"), QStringLiteral("False"));
    SaveSetting(QStringLiteral("settings"), QStringLiteral("SortKey1"), QStringLiteral("0"));
    // Descending by title alone, folders, bookmarks and the trash are interleaved.
    EXPECT_EQ(Tree({QStringLiteral("--depth"), QStringLiteral("2")}),
              QStringLiteral("Bookmarks\n  Zulu\n  Zebra\n  Papierkorb\n  Birne\n  Äpfel\n  apfel\n  Alpha\n"));
}

TEST_F(CliStoreTest, TreeEndsOnADamagedStoreWhoseParentsLoop) {
    // A row with Id 0 is its own parent and stands beside the root; two lost folders point at
    // each other.
    Damage({QStringLiteral("INSERT INTO Favoriten (Id, Titel, Ordner, Trash, Parent) VALUES (0, 'Null', -1, 0, 0)"),
            QStringLiteral("INSERT INTO Favoriten (Id, Titel, Ordner, Trash, Parent) VALUES (50, 'A', -1, 0, 51)"),
            QStringLiteral("INSERT INTO Favoriten (Id, Titel, Ordner, Trash, Parent) VALUES (51, 'B', -1, 0, 50)")});
    // The loop of 50 and 51 is never reached from the root and is not printed. The self-parented
    // row 0 appears once at top level with no children, so the output ends.
    EXPECT_EQ(Tree(), QStringLiteral("Bookmarks\n  Papierkorb\nNull\n"));
}

TEST_F(CliStoreTest, RmUsesTheTrashAndAsksBeforeDeletingForGood) {
    const long folder = Mkdir(1, QStringLiteral("Ordner"));
    const long child = Add(folder, QStringLiteral("Kind"));
    const long single = Add(1, QStringLiteral("Einzeln"));

    // A first rm moves the entry into the trash, so its Parent becomes 2.
    CliResult r = Lkh({QStringLiteral("rm"), QString::number(single)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Query(QStringLiteral("SELECT Parent FROM Favoriten WHERE Id=%1").arg(single)), QStringLiteral("2"));

    // Inside the trash a delete is for good and asks first; the default answer is No.
    r = Lkh({QStringLiteral("rm"), QString::number(single)});
    // Without a terminal the default No applies: exit code 1 and the row stays.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Wollen Sie den gewählten Eintrag wirklich löschen?")));
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Id=%1").arg(single)), QStringLiteral("1"));
    // --yes answers the question, and the row is gone.
    EXPECT_EQ(Lkh({QStringLiteral("rm"), QString::number(single), QStringLiteral("--yes")}).exitCode, 0);
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Id=%1").arg(single)), QStringLiteral("0"));

    r = Lkh({QStringLiteral("rm"), QString::number(folder), QStringLiteral("--for-good")});
    // --for-good outside the trash asks as well, and also refuses without --yes.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(
        Lkh({QStringLiteral("rm"), QString::number(folder), QStringLiteral("--for-good"), QStringLiteral("--yes")})
            .exitCode,
        0);
    // The child is deleted together with its folder.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Id IN (%1,%2)").arg(folder).arg(child)),
              QStringLiteral("0"));

    struct Case {
        const char* name;
        QString id;
        int exitCode;
    };
    // Root, trash and a missing id are refused with 1; a non-numeric id is an argument error with
    // 2.
    for (const Case& c : {Case{"root", QStringLiteral("1"), 1}, Case{"trash", QStringLiteral("2"), 1},
                          Case{"missing", QStringLiteral("999"), 1}, Case{"not a number", QStringLiteral("x"), 2}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lkh({QStringLiteral("rm"), c.id, QStringLiteral("--yes")}).exitCode, c.exitCode);
    }
    // Nothing is left but root and trash.
    EXPECT_EQ(Tree(), QStringLiteral("Bookmarks\n  Papierkorb\n"));
}

TEST_F(CliStoreTest, MvMovesMergesOnYesAndRefusesImpossibleMoves) {
    const long target = Mkdir(1, QStringLiteral("Ziel"));
    const long existing = Mkdir(target, QStringLiteral("A"));
    Add(existing, QStringLiteral("y"));
    const long moved = Mkdir(1, QStringLiteral("A"));
    Add(moved, QStringLiteral("x"));
    const long inner = Mkdir(moved, QStringLiteral("innen"));
    const long bookmark = Add(1, QStringLiteral("Lesezeichen"));

    // Moves id into the folder to; extra options are appended.
    const auto mv = [this](long id, long to, const QStringList& extra = {}) {
        return Lkh(QStringList{QStringLiteral("mv"), QString::number(id), QString::number(to)} + extra);
    };
    struct Case {
        const char* name;
        long id;
        long target;
    };
    // Moving into itself or a descendant, moving root or trash, or using a missing id or a
    // bookmark as target must each fail with exit code 1 and a message.
    for (const Case& c : {Case{"into itself", moved, moved}, Case{"into its own subfolder", moved, inner},
                          Case{"root", 1, target}, Case{"trash", 2, target}, Case{"onto a bookmark", moved, bookmark},
                          Case{"missing entry", 999, target}, Case{"missing target", moved, 999}}) {
        SCOPED_TRACE(c.name);
        const CliResult r = mv(c.id, c.target);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_FALSE(r.err.isEmpty());
    }

    EXPECT_EQ(mv(bookmark, target).exitCode, 0);
    // The target already holds a folder "A". With --yes both merge, so x, y and innen end up in
    // one folder.
    EXPECT_EQ(mv(moved, target, {QStringLiteral("--yes")}).exitCode, 0);
    EXPECT_EQ(Tree(), QStringLiteral("Bookmarks\n  Ziel\n    A\n      innen\n      x\n      y\n    Lesezeichen\n"
                                     "  Papierkorb\n"));
    // The moved folder's own row is deleted after the merge.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Id=%1").arg(moved)), QStringLiteral("0"));

    // Answered No, the folder is moved beside its namesake.
    const long second = Mkdir(1, QStringLiteral("A"));
    // Without --yes there is no terminal, so the answer is No and a second "A" is placed beside
    // the first.
    EXPECT_EQ(mv(second, target).exitCode, 0);
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Parent=%1 AND Titel='A'").arg(target)),
              QStringLiteral("2"));
}

TEST_F(CliStoreTest, RepairHangsLostEntriesIntoTheTarget) {
    const long keep = Add(1, QStringLiteral("verbunden"));
    // Row 40 points at a parent that does not exist. 50 and 51 point at each other, and 52 hangs
    // below 51, so none of them reaches the root.
    Damage(
        {QStringLiteral("INSERT INTO Favoriten (Id, Titel, Ordner, Trash, Parent) VALUES (40, 'verwaist', 0, 0, 999)"),
         QStringLiteral("INSERT INTO Favoriten (Id, Titel, Ordner, Trash, Parent) VALUES (50, 'A', -1, 0, 51)"),
         QStringLiteral("INSERT INTO Favoriten (Id, Titel, Ordner, Trash, Parent) VALUES (51, 'B', -1, 0, 50)"),
         QStringLiteral("INSERT INTO Favoriten (Id, Titel, Ordner, Trash, Parent) VALUES (52, 'in B', 0, 0, 51)")});

    // A bookmark as target is refused.
    EXPECT_EQ(Lkh({QStringLiteral("repair"), QStringLiteral("--to"), QString::number(keep)}).exitCode, 1);
    // Target 50 exists but is itself lost, so it is refused with its own message.
    const CliResult lostTarget = Lkh({QStringLiteral("repair"), QStringLiteral("--to"), QStringLiteral("50")});
    EXPECT_EQ(lostTarget.exitCode, 1);
    EXPECT_TRUE(lostTarget.err.contains(QStringLiteral("nicht mit dem Hauptordner verbunden")));

    const CliResult r = Lkh({QStringLiteral("repair"), QStringLiteral("--to"), QStringLiteral("2")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // One folder of the loop is hung in, the other with the bookmark follows through it.
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("2"));
    EXPECT_EQ(Tree(),
              QStringLiteral("Bookmarks\n  Papierkorb\n    A\n      B\n        in B\n    verwaist\n  verbunden\n"));
    // A second repair finds nothing lost and prints 0.
    EXPECT_EQ(Lkh({QStringLiteral("repair"), QStringLiteral("--to"), QStringLiteral("2")}).out.trimmed(),
              QStringLiteral("0"));
}

TEST_F(CliStoreTest, InfoCountsAndCompactShrinksTheFile) {
    const long folder = Mkdir(1, QStringLiteral("Viele"));
    {
        // Writes 2000 rows directly in one transaction. Their 200-character URLs make the file
        // large enough for compact to show a clear effect.
        auto db = clsDbDatabase::Open(file, false, QString());
        auto t = db->BeginTrans();
        for (int i = 0; i < 2000; ++i)
            db->Execute(
                QStringLiteral("INSERT INTO Favoriten (Titel, URL, Ordner, Trash, Parent) VALUES (?, ?, 0, 0, ?)"),
                {QStringLiteral("Eintrag %1").arg(i), QString(200, QLatin1Char('u')), qlonglong(folder)});
        t->Commit();
    }
    Add(1, QStringLiteral("bleibt"));
    // Three folders: root, trash and Viele. 2001 bookmarks: the 2000 rows plus "bleibt". The path
    // is printed as absolute.
    EXPECT_EQ(Lkh({QStringLiteral("info")}).out,
              QStringLiteral("Datei: %1\nOrdner: 3\nLesezeichen: 2001\nPapierkorb: 2\nKennwortschutz: nein\n")
                  .arg(QFileInfo(file).absoluteFilePath()));

    // Deleting the folder for good removes its 2000 children and leaves free space in the file.
    ASSERT_EQ(
        Lkh({QStringLiteral("rm"), QString::number(folder), QStringLiteral("--for-good"), QStringLiteral("--yes")})
            .exitCode,
        0);
    const qint64 before = QFileInfo(file).size();
    const CliResult r = Lkh({QStringLiteral("compact")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Compact must shrink the file to under a quarter of its size.
    EXPECT_LT(QFileInfo(file).size(), before / 4);
    // No temporary file may be left next to the store.
    EXPECT_EQ(QDir(dir().path()).entryList(QDir::Files), QStringList{QStringLiteral("x.lkh")});
    EXPECT_EQ(Tree(), QStringLiteral("Bookmarks\n  Papierkorb\n  bleibt\n"));
}

TEST_F(CliStoreTest, ChangingCommandsDropTemporaryEntriesAndReadingOnesLeaveThem) {
    // The row with rating 255 is what the test name calls a temporary entry.
    Damage({QStringLiteral(
        "INSERT INTO Favoriten (Titel, Ordner, Trash, Parent, bytBewertung) VALUES ('temp', 0, 0, 1, 255)")});
    // A reading command such as tree leaves the entry in place.
    EXPECT_TRUE(Tree().contains(QStringLiteral("temp")));
    // A changing command such as add removes it, so the next tree no longer shows it.
    Add(1, QStringLiteral("neu"));
    EXPECT_EQ(Tree(), QStringLiteral("Bookmarks\n  Papierkorb\n  neu\n"));
}

} // namespace
