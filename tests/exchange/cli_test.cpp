// lkh import / lkh export as a script uses them.

#include "ExchangeTest.h"

using CliExchangeTest = ExchangeTest;

// Runs a netscape import, a netscape export and re-import, then a store export and import, each
// through lkh, and expects the same tree every time.
TEST_F(CliExchangeTest, ImportAndExportRoundTrip) {
    const long to = folder(1, QStringLiteral("Import"));
    CliResult r = RunLkh({QStringLiteral("import"), QStringLiteral("netscape"), storePath(),
                          fixture(QStringLiteral("netscape/nested-folders-utf8.html")), QStringLiteral("--to"),
                          QString::number(to), QStringLiteral("--rating"), QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString imported = tree(to);
    EXPECT_TRUE(imported.contains(QStringLiteral("Tom & Jerry <Klassiker>")));
    // The count covers only direct children of the target folder and expects two of them rated 2.
    EXPECT_EQ(count(QStringLiteral("Parent=? AND bytBewertung=2"), {qlonglong(to)}), 2);

    const QString file = tempPath(QStringLiteral("out.html"));
    r = RunLkh({QStringLiteral("export"), QStringLiteral("netscape"), storePath(), file, QStringLiteral("--folder"),
                QString::number(to)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const long back = folder(1, QStringLiteral("Zurück"));
    r = RunLkh({QStringLiteral("import"), QStringLiteral("netscape"), storePath(), file, QStringLiteral("--to"),
                QString::number(back)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The re-imported tree must equal the first import exactly, so nothing is lost or altered on
    // the way out and back.
    EXPECT_EQ(tree(back), imported);

    // A folder of another store, picked with --from; the copy goes below folder --to.
    const QString other = tempPath(QStringLiteral("kopie.lkh"));
    // Writes folder `to` into a new store file, which the next import reads with --from.
    r = RunLkh({QStringLiteral("export"), QStringLiteral("store"), storePath(), other, QStringLiteral("--folder"),
                QString::number(to)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const long copy = folder(1, QStringLiteral("Kopie"));
    // "--from 1" takes folder 1 of the other store as the source; its copy must equal the first
    // import.
    r = RunLkh({QStringLiteral("import"), QStringLiteral("store"), storePath(), other, QStringLiteral("--to"),
                QString::number(copy), QStringLiteral("--from"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(tree(copy), imported);
}

// Each row runs lkh with bad input. Argument problems exit with 2, failures at run time with 1,
// and stderr must contain the given part.
TEST_F(CliExchangeTest, ExitCodesAndMessages) {
    const QString store = storePath();
    const QString netscape = fixture(QStringLiteral("netscape/truncated.html"));
    const QString missing = tempPath(QStringLiteral("fehlt.html"));
    const QString refusing = tempPath(QStringLiteral("refusing.lkh"));
    {
        // A store whose trigger aborts every insert into Favoriten, so an import into it fails
        // only when writing. s is destroyed at the end of the block, before any row runs.
        clsStore s;
        s.cDatabaseDefinition().CreateDB(refusing);
        ASSERT_TRUE(s.cDatabaseBase().OpenDB(refusing, QString(), false));
        s.db()->Execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Favoriten BEGIN SELECT RAISE(ABORT, 'x'); END"));
    }
    struct Row {
        const char* name;
        QStringList args;
        int exitCode;
        const char* err; // part of stderr
    };
    const Row rows[] = {
        {"missing source", {"import", "netscape", store, missing, "--to", "1"}, 1, "wurde nicht gefunden"},
        {"no --to", {"import", "netscape", store, netscape}, 2, "--to ID is required"},
        {"unknown format", {"import", "xml", store, netscape, "--to", "1"}, 2, "unknown import format"},
        {"option of another format",
         {"import", "html", store, netscape, "--to", "1", "--overwrite"},
         2,
         "--overwrite is not used by 'html'"},
        {"rating out of range", {"import", "netscape", store, netscape, "--to", "1", "--rating", "7"}, 2, "0 to 4"},
        {"no such folder",
         {"import", "netscape", store, netscape, "--to", "99999"},
         1,
         "keinen Ordner mit der Nummer 99999"},
        {"not a hotlist", {"import", "opera", store, netscape, "--to", "1"}, 1, "keine gültige Bookmark-Datei"},
        {"store refuses the write",
         {"import", "netscape", refusing, netscape, "--to", "1"},
         1,
         "Es ist der Fehler mit der Nummer"},
        {"html without --type", {"export", "html", store, tempPath("x.html"), "--folder", "1"}, 2, "--type"},
        {"export into a missing folder",
         {"export", "netscape", store, missing + "/x.html", "--folder", "1"},
         1,
         "konnte nicht gefunden werden. Export wird nicht ausgeführt."},
        {"missing store", {"export", "opera", missing, tempPath("x.adr"), "--folder", "1"}, 1, "wurde nicht gefunden"},
        {"missing template",
         {"export", "html", store, tempPath("x.html"), "--folder", "1", "--type", "static", "--template", missing},
         1,
         "wurde nicht gefunden"},
    };
    // Comparing dumps before and after shows that no failing row changed the main store.
    const QString before = dump();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const CliResult c = RunLkh(r.args);
        EXPECT_EQ(c.exitCode, r.exitCode) << c.err.toStdString();
        EXPECT_TRUE(c.err.contains(QString::fromUtf8(r.err))) << c.err.toStdString();
    }
    EXPECT_EQ(dump(), before);
}
