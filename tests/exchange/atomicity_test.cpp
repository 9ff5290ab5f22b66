// All or nothing: an import or export is one transaction, a failure in the middle leaves the
// store as it was, and a file that cannot be written completely leaves the old file in place.

#include "ExchangeTest.h"
#include "SmallMount.h"

#include "exchange/clsExport.h"
#include "exchange/clsImport.h"
#include "exchange/clsImportLKH.h"

#include <QDirIterator>
#include <QMap>
#include <csignal>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
// Netscape file with one folder F holding three bookmarks; the middle one carries the title the
// trigger refuses, so the import fails only after "vor" has already been inserted.
const QByteArray kNetscapeBoom = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DT><H3>F</H3>\n<DL><p>\n"
                                 "<DT><A HREF=\"http://vor/\">vor</A>\n<DT><A HREF=\"http://boom/\">boom</A>\n"
                                 "<DT><A HREF=\"http://nach/\">nach</A>\n</DL><p>\n";
// The same folder and three entries in Opera hotlist form; the closing "-" line ends folder F.
const QByteArray kOperaBoom = "Opera Hotlist version 2.0\n\n#FOLDER\nNAME=F\n\n#URL\nNAME=vor\nURL=http://vor/\n\n"
                              "#URL\nNAME=boom\nURL=http://boom/\n\n#URL\nNAME=nach\nURL=http://nach/\n\n-\n";

// Makes the store refuse one title, as a full disk or a damaged page would refuse any write.
void refuseTitle(clsDbDatabase* d, const char* title) {
    // RAISE(ABORT) cancels only the INSERT whose title matches, so any entries before it in the
    // same import have to be undone by the import's own rollback. The title is pasted into the SQL
    // text and must therefore not contain a single quote.
    d->Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Favoriten WHEN NEW.Titel='%1' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                   .arg(QLatin1String(title)));
}

// Commit hook for sqlite3_commit_hook: it counts each commit in the int that n points to.
// Returning 0 lets the commit go ahead, because a nonzero result would turn it into a rollback.
int countCommits(void* n) {
    ++*static_cast<int*>(n);
    return 0;
}

// Regular files of this process cannot grow beyond limit bytes while it lives: every write
// past it fails, as on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered. Otherwise a write past the limit would end
    // the process, while with the signal ignored the write only fails. Only the soft limit changes
    // and the hard limit stays, so the destructor can raise it back.
    explicit FileSizeLimit(rlim_t limit) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // The limit is lifted before the old handler returns, so no write can run into the limit while
    // the default action would end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // The limits as found, restored on destruction.
    rlimit m_old{};
    // The SIGXFSZ handler as found, restored on destruction.
    void (*m_oldHandler)(int) = nullptr;
};


// Every file below a folder (hidden ones too) with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& dir) {
    // Keys are paths relative to dir, so snapshots taken before and after a run compare file by
    // file. A file that cannot be opened maps to "?" and is not dropped, so it still counts as
    // present.
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out.insert(QDir(dir).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
    }
    return out;
}
} // namespace

using AtomicityTest = ExchangeTest;

// Five imports from four file formats and one other store run against the same target while titles
// "boom" are refused. Comparing dump() also compares the sqlite_sequence counter, so even rows
// that were inserted and then rolled back would show.
TEST_F(AtomicityTest, ImportFailingInTheMiddleLeavesTheStoreAsItWas) {
    ASSERT_TRUE(writeAll(tempPath(QStringLiteral("boom.html")), kNetscapeBoom));
    ASSERT_TRUE(writeAll(tempPath(QStringLiteral("boom.adr")), kOperaBoom));
    // Favorites import: one .url shortcut file per title in folder fav/F, with the refused title
    // among them.
    for (const char* name : {"vor", "boom", "nach"})
        ASSERT_TRUE(writeAll(tempPath(QStringLiteral("fav/F/%1.url").arg(QLatin1String(name))),
                             QByteArray("[InternetShortcut]\r\nURL=http://") + name + "/\r\n"));
    // A second store with the same three titles is the source of the store-to-store import below.
    clsStore other;
    const QString otherPath = tempPath(QStringLiteral("other.lkh"));
    other.cDatabaseDefinition().CreateDB(otherPath);
    ASSERT_TRUE(other.cDatabaseBase().OpenDB(otherPath, QString(), false));
    const long f = other.cDatabaseData().AddFolderToDb(1, QStringLiteral("F"), {}, {}, 0, true, false);
    for (const char* name : {"vor", "boom", "nach"})
        other.cDatabaseData().AddFileToDb(f, QLatin1String(name), QStringLiteral("http://x/"), {}, {}, 0, true, false);

    // The target already holds one bookmark, so a rollback that cleared the folder would differ
    // from before as well.
    const long target = folder(1, QStringLiteral("Ziel"));
    bookmark(target, QStringLiteral("schon da"), QStringLiteral("http://da/"));
    // The trigger is created after the fixture rows exist, so it refuses only what the imports try
    // to add.
    refuseTitle(db(), "boom");
    const QString before = dump();

    const std::pair<const char*, std::function<bool()>> rows[] = {
        {"netscape", [&] { return cImport->Netscape(tempPath(QStringLiteral("boom.html")), target, 0, false, false); }},
        {"opera", [&] { return cImport->Opera(tempPath(QStringLiteral("boom.adr")), target, 0, false); }},
        {"favorites", [&] { return cImport->InternetExplorer(tempPath(QStringLiteral("fav")), target, true, false); }},
        {"html",
         [&] {
             return cImport->HTML(
                 QString(), target,
                 QString::fromLatin1("<a href=\"1\">vor</a><a href=\"2\">boom</a><a href=\"3\">nach</a>"));
         }},
    };
    // Every row compares against the same snapshot, which works only because each failed import
    // rolled back completely; a leftover row would also fail the rows after it.
    for (const auto& [name, run] : rows) {
        SCOPED_TRACE(name);
        EXPECT_THROW(run(), DbError);
        EXPECT_EQ(dump(), before);
    }
    // The store import reports failure by its result.
    EXPECT_FALSE(cImport->Linkhort(&other, 1, target));
    // The store import does not throw but records its failure, which LastError shows as nonzero.
    EXPECT_NE(cImport->cImportLKH().LastError(), 0);
    EXPECT_EQ(dump(), before);
}

// 500 folders, each with one bookmark, make 1000 inserts that must arrive in exactly one commit.
TEST_F(AtomicityTest, AnImportIsOneCommit) {
    QByteArray file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
    for (int i = 0; i < 500; ++i)
        file +=
            QStringLiteral("<DT><H3>F%1</H3>\n<DL><p>\n<DT><A HREF=\"http://%1/\">B%1</A>\n</DL><p>\n").arg(i).toUtf8();
    ASSERT_TRUE(writeAll(tempPath(QStringLiteral("many.html")), file));
    int commits = 0;
    // The hook goes onto the raw SQLite handle and is removed right after the import, before
    // commits goes out of scope.
    sqlite3_commit_hook(db()->handle(), countCommits, &commits);
    ASSERT_TRUE(cImport->Netscape(tempPath(QStringLiteral("many.html")), 1, 0, false, false));
    sqlite3_commit_hook(db()->handle(), nullptr, nullptr);
    EXPECT_EQ(commits, 1);
    // Only the 500 folders sit directly below root 1; their bookmarks are one level deeper.
    EXPECT_EQ(count(QStringLiteral("Parent=1 AND Trash=0")), 500);
}

// Export into an existing store whose trigger refuses "boom": the export throws, and the target
// file must be unchanged byte for byte.
TEST_F(AtomicityTest, StoreExportFailingInTheMiddleLeavesTheTargetAsItWas) {
    const long x = folder(1, QStringLiteral("X"));
    bookmark(x, QStringLiteral("vor"), QStringLiteral("http://vor/"));
    bookmark(x, QStringLiteral("boom"), QStringLiteral("http://boom/"));
    const QString targetPath = tempPath(QStringLiteral("target.lkh"));
    {
        // The target store has its own scope, so it is closed before its bytes are read as the
        // reference.
        clsStore t;
        t.cDatabaseDefinition().CreateDB(targetPath);
        ASSERT_TRUE(t.cDatabaseBase().OpenDB(targetPath, QString(), false));
        t.cDatabaseData().AddFileToDb(1, QStringLiteral("alt"), QStringLiteral("http://alt/"), {}, {}, 0, true, false);
        refuseTitle(t.db(), "boom");
    }
    const QByteArray before = readAll(targetPath);
    EXPECT_THROW(cExport->Linkhort(x, targetPath, true, false), DbError);
    EXPECT_EQ(readAll(targetPath), before);
}

// 3000 bookmarks make every export far larger than the 64 KiB file size limit set below, so each
// write is bound to fail partway.
TEST_F(AtomicityTest, FailedWriteKeepsTheOldFile) {
    const long x = folder(1, QStringLiteral("X"));
    {
        // One transaction keeps the 3000 setup inserts to a single commit.
        auto t = db()->BeginTrans();
        for (int i = 0; i < 3000; ++i)
            bookmark(x, QStringLiteral("Bookmark Nummer %1").arg(i), QStringLiteral("http://example.org/%1").arg(i));
        t->Commit();
    }
    const QByteArray oldNetscape = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DT><A HREF=\"http://alt/\">alt</A>\n";
    struct Row {
        const char* name;
        const char* file;
        QByteArray old;
        std::function<bool(const QString&)> run;
    };
    // Each row gives an export, its target file name and the old content planted there first.
    const Row rows[] = {
        {"netscape with merge step", "out.html", oldNetscape,
         [x](const QString& f) { return cExport->Netscape(x, f, true, false); }},
        {"opera", "out.adr", "Opera Hotlist version 2.0\n",
         [x](const QString& f) { return cExport->Opera(x, f, true, true); }},
        {"html page", "page.html", "<html>alt</html>",
         [x](const QString& f) { return cExport->HTML(1, x, true, f, QString(), QString()); }},
        {"store", "copy.lkh", "kein Speicher", [x](const QString& f) { return cExport->Linkhort(x, f, true, true); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row has its own folder, so the entry list check sees only this export's files.
        const QString dirPath = tempPath(QString::fromLatin1(r.name));
        const QString file = dirPath + QLatin1Char('/') + QLatin1String(r.file);
        ASSERT_TRUE(writeAll(file, r.old));
        const QString before = dump();
        // Cleared, so the message check reads only this export's prompts.
        prompts().clear();
        bool ok = true;
        {
            // The limit lives in this scope only, so the checks after it read and compare files
            // without it.
            FileSizeLimit limit(64 * 1024);
            // The store export may fail by throwing DbError instead of returning false; both count
            // as failure.
            try {
                ok = r.run(file);
            } catch (const DbError&) {
                ok = false;
            }
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(readAll(file), r.old);
        // Exactly the target is left in the folder: no temporary or cut-off file remains beside
        // it.
        EXPECT_EQ(QDir(dirPath).entryList(QDir::Files | QDir::Hidden), QStringList{QLatin1String(r.file)});
        EXPECT_EQ(dump(), before);
        // Only the file exports are required to show the "could not be written" message.
        if (QByteArrayView(r.name) != "store") {
            EXPECT_TRUE(
                prompts().texts().join(QLatin1Char('\n')).contains(QStringLiteral("konnte nicht geschrieben werden")))
                << prompts().texts().join(QLatin1Char('\n')).toStdString();
        }
    }
}

// On a file system that is full, or has room for all but the last piece of the new files, no
// export reports success, and every old file stays as it was: no cut-off file, no temporary
// file left over, and the message says that the disk is full.
TEST_F(AtomicityTest, FullDiskKeepsTheOldFiles) {
    // A 2 MB file system mounted below the temporary folder; without root it cannot be mounted and
    // the test is skipped.
    SmallMount disk(tempPath(QStringLiteral("klein")), "2m");
    if (!disk.ok())
        GTEST_SKIP() << "needs root to mount a small file system";
    const long x = folder(1, QStringLiteral("X"));
    {
        auto t = db()->BeginTrans();
        for (int i = 0; i < 20; ++i)
            bookmark(x, QStringLiteral("Lesezeichen %1").arg(i), QStringLiteral("http://example.org/%1").arg(i),
                     QStringLiteral("Beschreibung %1").arg(i));
        const long sub = folder(x, QStringLiteral("Unterordner"));
        for (int i = 0; i < 10; ++i)
            bookmark(sub, QStringLiteral("Tiefer %1").arg(i), QStringLiteral("http://example.net/%1").arg(i));
        t->Commit();
    }
    const QString out = tempPath(QStringLiteral("klein/out"));
    struct Row {
        const char* name;
        const char* file; // the target, inside out
        std::function<bool(const QString&)> run;
        bool lastPieceToo = true; // also with room for all but the last page
    };
    const Row rows[] = {
        {"netscape overwriting", "b.html", [x](const QString& f) { return cExport->Netscape(x, f, true, true); }},
        {"netscape merging", "b.html", [x](const QString& f) { return cExport->Netscape(x, f, true, false); }},
        {"opera", "b.adr", [x](const QString& f) { return cExport->Opera(x, f, true, true); }},
        {"xbel", "b.xbel", [x](const QString& f) { return cExport->XBEL(x, f, true, true); }},
        // Each shortcut is a file of its own: one that fits is replaced, so only the full disk.
        {"favorites", "fav", [x](const QString& f) { return cExport->InternetExplorer(x, f, true, false); }, false},
        {"html static", "s.html", [x](const QString& f) { return cExport->HTML(1, x, true, f, QString(), QString()); }},
        {"html outline", "d.html",
         [x](const QString& f) { return cExport->HTML(2, x, true, f, QString(), QString()); }},
        {"html pages", "m.html", [x](const QString& f) { return cExport->HTML(3, x, true, f, QString(), QString()); }},
        {"store overwriting", "c.lkh", [x](const QString& f) { return cExport->Linkhort(x, f, true, true); }},
        {"store merging", "c.lkh", [x](const QString& f) { return cExport->Linkhort(x, f, true, false); }},
    };
    // Each export runs twice: with no free space at all, and with room for every page but one of
    // what the export wrote in its trial run.
    for (const Row& r : rows) {
        for (const bool lastPiece : {false, true}) {
            if (lastPiece && !r.lastPieceToo)
                continue;
            SCOPED_TRACE(std::string(r.name) + (lastPiece ? ", last page missing" : ", disk full"));
            // The output folder is emptied on each pass, so files from earlier rows or passes do
            // not count.
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            const QString target = out + QLatin1Char('/') + QLatin1String(r.file);
            if (QByteArrayView(r.file) == "fav")
                QDir().mkpath(target);
            // The files this export writes, made once with room to spare, then changed so that a
            // replaced file shows.
            ASSERT_TRUE(r.run(target)) << prompts().texts().join(QLatin1Char('\n')).toStdString();
            // Pages count each file in 4096-byte blocks rounded up; for example, a 5000-byte file
            // gives (5000 + 4095) / 4096 = 2.
            qint64 pages = 0;
            for (const auto& [name, bytes] : filesBelow(out).asKeyValueRange()) {
                pages += (bytes.size() + 4095) / 4096;
                // Store files get a new row through the store, so they stay valid stores but
                // differ from a fresh export; every other file is overwritten with a line that
                // names it.
                if (name.endsWith(QLatin1String(".lkh"))) {
                    clsStore old;
                    ASSERT_TRUE(old.cDatabaseBase().OpenDB(out + QLatin1Char('/') + name, QString(), false));
                    old.cDatabaseData().AddFileToDb(1, QStringLiteral("alt"), QStringLiteral("http://alt/"), {}, {}, 0,
                                                    true, false);
                } else {
                    ASSERT_TRUE(writeAll(out + QLatin1Char('/') + name, "alt " + name.toUtf8() + "\r\n"));
                }
            }
            const QMap<QString, QByteArray> before = filesBelow(out);
            ASSERT_FALSE(before.isEmpty());
            const QString storeBefore = dump();
            // With lastPiece, the free room is one page short of the trial run's total; for
            // example, 3 pages leave 2 * 4096 = 8192 bytes.
            ASSERT_TRUE(disk.leaveFree(lastPiece ? (pages - 1) * 4096 : 0));
            prompts().clear();
            bool ok = true;
            // Here a throw is itself a failure: a full disk must be reported by result and
            // message.
            try {
                ok = r.run(target);
            } catch (const DbError& e) {
                ADD_FAILURE() << "threw " << e.userText().toStdString();
                ok = false;
            }
            // The space is given back before the checks, so reading the files cannot fail for lack
            // of room.
            disk.release();
            EXPECT_FALSE(ok);
            const QMap<QString, QByteArray> after = filesBelow(out);
            // The same names before and after: no file added, none removed.
            EXPECT_EQ(after.keys(), before.keys());
            for (const auto& [name, bytes] : before.asKeyValueRange())
                EXPECT_TRUE(after.value(name) == bytes) << name.toStdString() << " was changed";
            EXPECT_EQ(dump(), storeBefore);
            const QString shown = prompts().texts().join(QLatin1Char('\n'));
            EXPECT_TRUE(shown.contains(QStringLiteral("konnte nicht geschrieben werden")) &&
                        shown.contains(QStringLiteral("Der Datenträger ist voll")))
                << shown.toStdString();
        }
    }
}
