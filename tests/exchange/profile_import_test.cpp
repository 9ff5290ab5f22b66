// Browser profile imports on profiles a real Firefox wrote (and Chromium's own fixture), intact
// and damaged: the mobile bookmarks, folders that contain themselves, over-long addresses shared
// by many bookmarks, profile files that are pipes or devices, the private copy of the database,
// and "skip what is already there" on a second import.

#include "ExchangeTest.h"

#include "core/clsSettings.h"
#include "exchange/clsImport.h"
#include "exchange/clsSynchronize.h"
#include "exchange/modExchangeText.h"

#include <QDateTime>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

const QString kChromiumProfile = QStringLiteral(LKH_FIXTURES_DIR "/chromium/extension-filled");

// The bookmarks a fresh Firefox imports on its first start: something in the menu, in a folder,
// in the toolbar, and a tag.
const char* const kFirefoxBookmarks = R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 ADD_DATE="1600000000" PERSONAL_TOOLBAR_FOLDER="true">Leiste</H3>
    <DL><p>
        <DT><A HREF="https://example.com/leiste" ADD_DATE="1500000000">In der Leiste</A>
    </DL><p>
    <DT><H3 ADD_DATE="1600000000">Werkzeuge</H3>
    <DL><p>
        <DT><A HREF="https://example.org/a" ADD_DATE="1500000000" TAGS="alpha">Seite A</A>
        <DT><A HREF="https://example.org/b" ADD_DATE="1500000000">Seite B</A>
    </DL><p>
    <DT><A HREF="https://example.com/" ADD_DATE="1400000000">Oben</A>
</DL><p>
)";

// The profile Firefox wrote, made once for the whole program (a Firefox start takes seconds);
// empty without Firefox.
QString firefoxWrittenProfile() {
    static QTemporaryDir dir;
    static const QString profile = [] {
        const QString html = dir.filePath(QStringLiteral("bookmarks.html"));
        QFile f(html);
        if (!f.open(QIODevice::WriteOnly) || f.write(kFirefoxBookmarks) < 0)
            return QString();
        f.close();
        const QString path = dir.filePath(QStringLiteral("profile"));
        return MakeFirefoxProfile(path, html).exitCode == 0 ? path : QString();
    }();
    return profile;
}

// SQL on a profile's database, as a damaged or synchronised profile would have it.
void onPlaces(const QString& profile, const QStringList& statements, const QList<QVariantList>& params = {}) {
    auto db = clsDbDatabase::Open(QDir(profile).filePath(QStringLiteral("places.sqlite")), false, QString());
    auto trans = db->BeginTrans();
    for (qsizetype i = 0; i < statements.size(); ++i)
        db->Execute(statements.at(i), params.value(i));
    trans->Commit();
}

struct LimitedRun {
    int exitCode = -1;
    QString err;
};

// lkh in a process of its own with its address space and file sizes limited, its temporary
// folder given, and a deadline after which it is killed: a reader that hangs on a pipe or reads
// a device without end fails the test instead of taking the machine with it.
LimitedRun runLimitedLkh(const QStringList& args, const QString& tmpDir, rlim_t addressSpace = 2048ull << 20) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    e.insert(QStringLiteral("XDG_DATA_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    e.insert(QStringLiteral("TMPDIR"), tmpDir);
    e.remove(QStringLiteral("LKH_PASSWORD"));
    p.setProcessEnvironment(e);
    p.setChildProcessModifier([addressSpace] {
#if !defined(__SANITIZE_ADDRESS__)
        // The address sanitizer reserves terabytes of address space for its shadow memory.
        const rlimit as{addressSpace, addressSpace};
        ::setrlimit(RLIMIT_AS, &as);
#else
        Q_UNUSED(addressSpace);
#endif
        const rlimit fsize{rlim_t(256) << 20, rlim_t(256) << 20};
        ::setrlimit(RLIMIT_FSIZE, &fsize);
    });
    p.start(QStringLiteral(LKH_CLI_PATH), args);
    p.closeWriteChannel();
    LimitedRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("(killed after a minute)");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

class ProfileImportTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        if (HasFailure())
            return;
        m_tmp = tempPath(QStringLiteral("tmp"));
        QDir().mkpath(m_tmp);
    }

    // A copy of the Firefox-written profile to change; skips the test without Firefox.
    QString firefoxProfile(const QString& name) {
        const QString source = firefoxWrittenProfile();
        if (source.isEmpty())
            return QString();
        const QString to = tempPath(name);
        QDir().mkpath(to);
        for (const QFileInfo& fi : QDir(source).entryInfoList({QStringLiteral("places.sqlite*")}, QDir::Files))
            QFile::copy(fi.filePath(), QDir(to).filePath(fi.fileName()));
        return to;
    }
    qint64 bookmarks(long parent) {
        return db()
            ->Scalar(
                QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT f.Id FROM Favoriten f JOIN sub ON "
                               "f.Parent=sub.id) SELECT count(*) FROM Favoriten WHERE Ordner=0 AND Id IN sub"),
                {qlonglong(parent)})
            .toLongLong();
    }
    QStringList args(const QString& format, const QString& source, long to, const QStringList& more = {}) {
        return QStringList{QStringLiteral("import"), format, storePath(), source, QStringLiteral("--to"),
                           QString::number(to)} +
               more;
    }

    QString m_tmp; // the temporary folder the imports are given
};

#define FIREFOX_PROFILE(var, name)                                                                                     \
    const QString var = firefoxProfile(name);                                                                          \
    if (var.isEmpty())                                                                                                 \
        GTEST_SKIP() << "no Firefox installed";

TEST_F(ProfileImportTest, MobileBookmarksGetAFolderOfTheirOwn) {
    FIREFOX_PROFILE(profile, QStringLiteral("mobile"));
    // What Firefox's synchronisation writes for a phone's bookmarks.
    onPlaces(
        profile,
        {QStringLiteral("INSERT INTO moz_places (id, url, guid) VALUES (900, 'https://example.net/phone', 'p900')"),
         QStringLiteral("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, "
                        "lastModified, guid) SELECT 901, 2, NULL, id, 0, 'Reisen', 0, 0, 'b901' FROM "
                        "moz_bookmarks WHERE guid = 'mobile______'"),
         QStringLiteral("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, "
                        "lastModified, guid) VALUES (902, 1, 900, 901, 0, 'Vom Telefon', 0, 0, 'b902')")});
    const long to = folder(1, QStringLiteral("Firefox"));
    ASSERT_TRUE(cImport->Firefox(profile, to, false));
    EXPECT_EQ(tree(to), QStringLiteral("[Lesezeichen-Symbolleiste]\n"
                                       "  In der Leiste <https://example.com/leiste>\n"
                                       "[Mobile Lesezeichen]\n"
                                       "  [Reisen]\n"
                                       "    Vom Telefon <https://example.net/phone>\n"
                                       "[Werkzeuge]\n"
                                       "  Seite A <https://example.org/a>\n"
                                       "  Seite B <https://example.org/b>\n"
                                       "Oben <https://example.com/>\n"));
}

// Parents that lead back to a folder: the profile is damaged, nothing is imported, and the
// walk ends (it used to recurse until the stack overflowed).
TEST_F(ProfileImportTest, FoldersThatContainThemselvesAreADamagedProfile) {
    const struct {
        const char* name;
        const char* sql;
    } rows[] = {
        {"menu inside its own subfolder",
         "UPDATE moz_bookmarks SET parent = (SELECT id FROM moz_bookmarks WHERE title = 'Werkzeuge') WHERE guid = "
         "'menu________'"},
        {"folder is its own parent", "UPDATE moz_bookmarks SET parent = id WHERE title = 'Werkzeuge'"},
        {"toolbar and a folder in a ring",
         "UPDATE moz_bookmarks SET parent = (SELECT id FROM moz_bookmarks WHERE title = 'Werkzeuge') WHERE guid = "
         "'toolbar_____'; UPDATE moz_bookmarks SET parent = (SELECT id FROM moz_bookmarks WHERE guid = "
         "'toolbar_____') WHERE title = 'Werkzeuge'"},
    };
    const long to = folder(1, QStringLiteral("Firefox"));
    const QString before = dump();
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FIREFOX_PROFILE(profile, QStringLiteral("loop%1").arg(n++));
        onPlaces(profile, QString::fromLatin1(row.sql).split(QStringLiteral("; ")));
        prompts().clear();
        EXPECT_FALSE(cImport->Firefox(profile, to, false));
        ASSERT_EQ(prompts().texts().size(), 1);
        EXPECT_TRUE(prompts().texts().first().contains(QStringLiteral("ist beschädigt")))
            << prompts().texts().first().toStdString();
        EXPECT_TRUE(prompts().texts().first().contains(QStringLiteral("Es wurde nichts importiert")));
        EXPECT_EQ(dump(), before);
    }
    // The tool says so and fails.
    FIREFOX_PROFILE(profile, QStringLiteral("loop-cli"));
    onPlaces(profile, {QString::fromLatin1(rows[0].sql)});
    const LimitedRun r = runLimitedLkh(args(QStringLiteral("firefox"), profile, to), m_tmp);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ist beschädigt"))) << r.err.toStdString();
    EXPECT_EQ(dump(), before);
}

// A root inside another root is no loop: its entries arrive once, where the profile puts them.
TEST_F(ProfileImportTest, ARootInsideAnotherIsImportedOnce) {
    FIREFOX_PROFILE(profile, QStringLiteral("nested"));
    onPlaces(profile, {QStringLiteral("UPDATE moz_bookmarks SET parent = (SELECT id FROM moz_bookmarks WHERE guid = "
                                      "'menu________') WHERE guid = 'toolbar_____'")});
    const long to = folder(1, QStringLiteral("Firefox"));
    ASSERT_TRUE(cImport->Firefox(profile, to, false));
    EXPECT_EQ(count(QStringLiteral("URL=?"), {QStringLiteral("https://example.com/leiste")}), 1);
    EXPECT_TRUE(tree(to).contains(QStringLiteral("[toolbar]\n  In der Leiste <https://example.com/leiste>\n")))
        << tree(to).toStdString();
}

// 60,000 bookmarks of one 3 MB address: each used to be read as a copy of its own (gigabytes
// for a 5 MB file). Now the address is measured in the database and never read; the bookmarks
// are refused with one message, in a process whose address space is a fraction of that.
TEST_F(ProfileImportTest, ManyBookmarksOfOneOverlongAddressAreRefusedOnceInBoundedMemory) {
    FIREFOX_PROFILE(profile, QStringLiteral("long"));
    const int n = 60000;
    {
        auto places = clsDbDatabase::Open(QDir(profile).filePath(QStringLiteral("places.sqlite")), false, QString());
        auto trans = places->BeginTrans();
        places->Execute(QStringLiteral("INSERT INTO moz_places (id, url, guid) VALUES (900, ?, 'p900')"),
                        {QStringLiteral("https://example.com/?q=") + QString(3 * 1024 * 1024, QLatin1Char('x'))});
        places->Execute(QStringLiteral("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, "
                                       "lastModified, guid) WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM "
                                       "k WHERE i<?) SELECT 1000+i, 1, 900, (SELECT id FROM moz_bookmarks WHERE guid = "
                                       "'unfiled_____'), i, 'Lang ' || i, 0, 0, 'L' || i FROM k"),
                        {n});
        trans->Commit();
    }
    const long to = folder(1, QStringLiteral("Firefox"));
    const LimitedRun r = runLimitedLkh(args(QStringLiteral("firefox"), profile, to), m_tmp, rlim_t(1024) << 20);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("länger als 64 KB")), 1) << r.err.left(2000).toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("%1 Einträge wurden nicht übernommen").arg(n))) << r.err.toStdString();
    // The rest of the profile arrived.
    EXPECT_EQ(bookmarks(to), 4);
    EXPECT_EQ(count(QStringLiteral("length(URL) > 1000")), 0);
}

// The profile readers take regular files only (a link to one is fine), so a pipe cannot make
// them wait for ever nor a device feed them without end.
TEST_F(ProfileImportTest, ProfileFilesThatAreNoRegularFilesAreRefused) {
    FIREFOX_PROFILE(firefox, QStringLiteral("ff"));
    const auto profileWith = [&](const QString& name, bool chromium, const std::function<void(const QString&)>& make) {
        const QString dir = tempPath(name);
        QDir().mkpath(dir);
        if (!chromium) {
            for (const QFileInfo& fi : QDir(firefox).entryInfoList(QDir::Files))
                QFile::copy(fi.filePath(), QDir(dir).filePath(fi.fileName()));
        }
        make(dir);
        return dir;
    };
    const auto fifo = [](const QString& path) {
        QFile::remove(path);
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
    };
    const auto link = [](const QString& target, const QString& path) {
        QFile::remove(path);
        QFile::link(target, path);
    };
    const struct {
        const char* name;
        QString format;
        QString profile;
        bool blnImports;
        QString message; // a part of it for a refusal
    } rows[] = {
        {"firefox: places.sqlite is a pipe", QStringLiteral("firefox"),
         profileWith(QStringLiteral("p1"), false,
                     [&](const QString& d) { fifo(d + QStringLiteral("/places.sqlite")); }),
         false, QStringLiteral("places.sqlite\" ist keine gewöhnliche Datei")},
        {"firefox: its log is a pipe", QStringLiteral("firefox"),
         profileWith(QStringLiteral("p2"), false,
                     [&](const QString& d) { fifo(d + QStringLiteral("/places.sqlite-wal")); }),
         false, QStringLiteral("places.sqlite-wal\" ist keine gewöhnliche Datei")},
        {"firefox: places.sqlite links to /dev/zero", QStringLiteral("firefox"),
         profileWith(
             QStringLiteral("p3"), false,
             [&](const QString& d) { link(QStringLiteral("/dev/zero"), d + QStringLiteral("/places.sqlite")); }),
         false, QStringLiteral("keine gewöhnliche Datei")},
        {"firefox: places.sqlite links to a regular file", QStringLiteral("firefox"),
         profileWith(QStringLiteral("p4"), false,
                     [&](const QString& d) {
                         QFile::rename(d + QStringLiteral("/places.sqlite"), d + QStringLiteral("/echt.sqlite"));
                         link(d + QStringLiteral("/echt.sqlite"), d + QStringLiteral("/places.sqlite"));
                     }),
         true, QString()},
        {"chromium: Bookmarks is a pipe", QStringLiteral("chromium"),
         profileWith(QStringLiteral("c1"), true, [&](const QString& d) { fifo(d + QStringLiteral("/Bookmarks")); }),
         false, QStringLiteral("Bookmarks\" ist keine gewöhnliche Datei")},
        {"chromium: Bookmarks links to /dev/zero", QStringLiteral("chromium"),
         profileWith(QStringLiteral("c2"), true,
                     [&](const QString& d) { link(QStringLiteral("/dev/zero"), d + QStringLiteral("/Bookmarks")); }),
         false, QStringLiteral("keine gewöhnliche Datei")},
        {"chromium: Bookmarks links to a regular file", QStringLiteral("chromium"),
         profileWith(QStringLiteral("c3"), true,
                     [&](const QString& d) {
                         link(kChromiumProfile + QStringLiteral("/Bookmarks"), d + QStringLiteral("/Bookmarks"));
                     }),
         true, QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const long to = folder(1, QString::fromLatin1(row.name));
        const QString before = dump();
        const LimitedRun r = runLimitedLkh(args(row.format, row.profile, to), m_tmp);
        if (row.blnImports) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_GT(bookmarks(to), 2);
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(row.message)) << r.err.toStdString();
            EXPECT_EQ(dump(), before);
        }
    }
    // Nothing was copied into the temporary folder and left there.
    EXPECT_TRUE(QDir(m_tmp).isEmpty()) << QDir(m_tmp).entryList().join(u' ').toStdString();
}

// The copy of the database (bookmarks and history) exists only while it is opened: nothing of it
// is in the temporary folder while the import writes or afterwards, and what an import that was
// killed left there goes with the next import; folders in use or of others stay.
TEST_F(ProfileImportTest, NoCopyOfTheDatabaseOutlivesItsReading) {
    FIREFOX_PROFILE(profile, QStringLiteral("copy"));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_tmp));
    ASSERT_EQ(QDir::tempPath(), QDir(m_tmp).absolutePath());
    const auto leftover = [&](const QString& name, const QStringList& files, int ageSeconds) {
        const QString dir = QDir(m_tmp).filePath(name);
        QDir().mkpath(dir);
        for (const QString& f : files)
            writeAll(QDir(dir).filePath(f), QByteArray("SQLite format 3"));
        const time_t when = time(nullptr) - ageSeconds;
        const utimbuf times{when, when};
        ::utime(QFile::encodeName(dir).constData(), &times);
        return dir;
    };
    const struct {
        const char* name;
        QString dir;
        bool blnRemoved;
    } rows[] = {
        {"copy of a killed import",
         leftover(QStringLiteral("LKH3-places-AbC123"), {QStringLiteral("places.sqlite")}, 5), true},
        {"copy of an import that runs",
         leftover(QStringLiteral("LKH3-places-Busy01"), {QStringLiteral("places.sqlite")}, 5), false},
        {"copy of an earlier version",
         leftover(QStringLiteral("LKH3-Xy12ab"), {QStringLiteral("places.sqlite"), QStringLiteral("places.sqlite-wal")},
                  2 * 3600),
         true},
        {"earlier version's copy, maybe in use",
         leftover(QStringLiteral("LKH3-Yy76ef"), {QStringLiteral("places.sqlite")}, 60), false},
        {"another folder of the program",
         leftover(QStringLiteral("LKH3-Zz98cd"), {QStringLiteral("places.sqlite"), QStringLiteral("main.lkh")},
                  2 * 3600),
         false},
    };
    const int busy = ::open(QFile::encodeName(rows[1].dir).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);

    // What lies in the temporary folder, apart from the rows' folders, while the import writes.
    QStringList seen;
    SetExchangeProgress([&](qint64, qint64) {
        QDirIterator it(m_tmp, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (std::none_of(std::begin(rows), std::end(rows), [&](const auto& r) { return path.startsWith(r.dir); }))
                seen << path;
        }
    });
    const long to = folder(1, QStringLiteral("Firefox"));
    const bool ok = cImport->Firefox(profile, to, false);
    SetExchangeProgress({});
    ::close(busy);
    qputenv("TMPDIR", oldTmp);
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");

    ASSERT_TRUE(ok);
    EXPECT_EQ(bookmarks(to), 4);
    EXPECT_TRUE(seen.isEmpty()) << seen.join(u' ').toStdString();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QFileInfo::exists(row.dir), !row.blnRemoved);
    }
    QStringList after = QDir(m_tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(after.size(), 3) << after.join(u' ').toStdString();
}

// "Skip what is already there": a second import of the same profile adds nothing and says how
// much it left out; a profile's own duplicates arrive the first time; what changed arrives.
TEST_F(ProfileImportTest, ProfileImportedAgainAddsOnlyWhatIsNew) {
    FIREFOX_PROFILE(firefox, QStringLiteral("again"));
    // The same bookmark twice in one folder, as a profile may have it.
    onPlaces(firefox, {QStringLiteral("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, "
                                      "lastModified, guid) SELECT 950, 1, fk, parent, 9, title, 0, 0, 'b950' FROM "
                                      "moz_bookmarks WHERE title = 'Seite B'")});
    const QString chromium = tempPath(QStringLiteral("cr"));
    QDir().mkpath(chromium);
    ASSERT_TRUE(QFile::copy(kChromiumProfile + QStringLiteral("/Bookmarks"), chromium + QStringLiteral("/Bookmarks")));
    const struct {
        const char* name;
        bool firefox;
        QString profile;
        bool blnOverwrite;
        qint64 bookmarks;
    } rows[] = {
        {"firefox", true, firefox, false, 5},
        {"firefox, overwriting", true, firefox, true, 5},
        {"chromium", false, chromium, false, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const long to = folder(1, QString::fromLatin1(row.name));
        const auto import = [&] {
            prompts().clear();
            return row.firefox ? cImport->Firefox(row.profile, to, row.blnOverwrite)
                               : cImport->Chromium(row.profile, to, row.blnOverwrite);
        };
        ASSERT_TRUE(import());
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(u'\n').toStdString();
        const QString once = tree(to);
        EXPECT_EQ(bookmarks(to), row.bookmarks) << once.toStdString();
        ASSERT_TRUE(import());
        EXPECT_EQ(tree(to), once);
        EXPECT_EQ(prompts().texts(),
                  QStringList{QStringLiteral("%1 Einträge übersprungen, weil schon vorhanden").arg(row.bookmarks)});
    }
    // A renamed bookmark is a new one; the rest is there.
    const long to = folder(1, QStringLiteral("umbenannt"));
    ASSERT_TRUE(cImport->Firefox(firefox, to, false));
    onPlaces(firefox, {QStringLiteral("UPDATE moz_bookmarks SET title = 'Seite A neu' WHERE title = 'Seite A'")});
    prompts().clear();
    ASSERT_TRUE(cImport->Firefox(firefox, to, false));
    EXPECT_EQ(bookmarks(to), 6);
    EXPECT_EQ(prompts().texts(), QStringList{QStringLiteral("4 Einträge übersprungen, weil schon vorhanden")});
}

// The synchronisation reads its profiles again at every run: nothing doubles, and the run does
// not report every time that everything was there.
TEST_F(ProfileImportTest, SyncRulesOfProfilesSkipQuietly) {
    FIREFOX_PROFILE(firefox, QStringLiteral("sync"));
    clsSynchronize sync;
    const long ff = folder(1, QStringLiteral("FF")), cr = folder(1, QStringLiteral("CR"));
    sync.CreateRule(kSyncFirefox, firefox, ff, true, false, false);
    sync.CreateRule(kSyncChromium, kChromiumProfile, cr, true, false, false);
    cSettings->setBlnAskBeforeSync(false);
    EXPECT_EQ(sync.ImportAll(), 2);
    const QString once = tree(1);
    EXPECT_EQ(bookmarks(ff), 4);
    EXPECT_EQ(sync.ImportAll(), 2);
    EXPECT_EQ(tree(1), once);
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(u'\n').toStdString();
}

// The file imports keep adding everything unless told to skip; the option is refused where it
// means nothing.
TEST_F(ProfileImportTest, CommandLineSkipsExistingOnlyWhenAsked) {
    const QString html = tempPath(QStringLiteral("bookmarks.html"));
    ASSERT_TRUE(writeAll(html, QByteArray(kFirefoxBookmarks)));
    const long to = folder(1, QStringLiteral("Netscape"));
    const struct {
        const char* name;
        QStringList more;
        qint64 bookmarks; // afterwards
        const char* message;
    } rows[] = {
        {"first import", {}, 4, nullptr},
        {"again: everything doubles, as it always did", {}, 8, nullptr},
        {"again, skipping", {QStringLiteral("--skip-existing")}, 8, "4 Einträge übersprungen, weil schon vorhanden"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CliResult r = RunLkh(args(QStringLiteral("netscape"), html, to, row.more));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(bookmarks(to), row.bookmarks);
        if (row.message)
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(row.message))) << r.err.toStdString();
        else
            EXPECT_FALSE(r.err.contains(QStringLiteral("übersprungen"))) << r.err.toStdString();
    }
    for (const char* format : {"html", "store"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(RunLkh(args(QString::fromLatin1(format), html, to, {QStringLiteral("--skip-existing")})).exitCode, 2);
    }
}

} // namespace
