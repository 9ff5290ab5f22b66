// Browser profiles as exchange partners: Firefox's places.sqlite (written by a real Firefox when
// one is installed) and Chromium's Bookmarks file (a fixture a real Chromium wrote), read without
// touching them; the Chromium file written back with the browser's own checksum, ids and GUIDs.

#include "ExchangeTest.h"

#include "core/clsSettings.h"
#include "exchange/clsExport.h"
#include "exchange/clsExportChromium.h"
#include "exchange/clsImport.h"
#include "exchange/clsImportChromium.h"
#include "exchange/clsSynchronize.h"
#include "exchange/modBrowserProfiles.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Relative path of the fixture profile that a real Chromium wrote. It is read in place, and it is
// copied into temporary folders before any export.
const QString kChromiumProfile = QStringLiteral("chromium/extension-filled");

// Every file below a folder with a hash of its content, for "nothing was changed or added".
QMap<QString, QByteArray> snapshot(const QString& folder) {
    // Keys are full paths, so only snapshots of the same folder match. An MD5 of the content is
    // enough to notice any change, and unreadable files map to a marker.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(path, f.open(QIODevice::ReadOnly)
                               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5)
                               : QByteArray("unreadable"));
    }
    return files;
}

// Copies only the files directly inside from, hidden ones included, not its subfolders. It stops
// at the first copy that fails; QFile::copy also fails when the target already exists.
bool copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
        if (!QFile::copy(fi.filePath(), QDir(to).filePath(fi.fileName())))
            return false;
    return true;
}

// A small places.sqlite in Firefox's layout, written in WAL mode; the connection stays open so
// that the newest rows exist only in the -wal file, as while Firefox runs.
class PlacesFile {
public:
    // Creates the four tables the import reads, in Firefox's column order so the positional
    // INSERTs below fit. It then adds the root and four top folders with Firefox's fixed GUIDs, as
    // ids 1 to 5.
    explicit PlacesFile(const QString& profile) {
        QDir().mkpath(profile);
        m_db = clsDbDatabase::Create(QDir(profile).filePath(QStringLiteral("places.sqlite")));
        // WAL mode is switched on before any table exists, so every following write lands in the
        // -wal file while m_db stays open.
        m_db->Execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        for (const char* sql : {
                 "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR)",
                 "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, "
                 "parent INTEGER, position INTEGER, title LONGVARCHAR, dateAdded INTEGER, lastModified INTEGER, "
                 "guid TEXT)",
                 "CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL)",
                 "CREATE TABLE moz_items_annos (id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL, "
                 "anno_attribute_id INTEGER, content LONGVARCHAR)",
                 "INSERT INTO moz_anno_attributes VALUES (1, 'bookmarkProperties/description')",
             })
            m_db->Execute(QString::fromLatin1(sql));
        // The root has parent 0 and an empty title. Menu (2), toolbar (3), tags (4) and unfiled
        // (5) hang below it, and the tests use these ids as parents.
        folder(1, 0, "", "root________");
        folder(2, 1, "menu", "menu________");
        folder(3, 1, "toolbar", "toolbar_____");
        folder(4, 1, "tags", "tags________");
        folder(5, 1, "unfiled", "unfiled_____");
    }
    // Type 2 is a folder; dateAdded and lastModified both get added. The position comes from one
    // counter shared by every insert, so positions grow in insertion order across all parents.
    void folder(qint64 id, qint64 parent, const char* title, const char* guid, qint64 added = 0) {
        m_db->Execute(QStringLiteral("INSERT INTO moz_bookmarks VALUES (?, 2, NULL, ?, ?, ?, ?, ?, ?)"),
                      {id, parent, m_position++, QString::fromUtf8(title), added, added, QString::fromLatin1(guid)});
    }
    // Type 1 is a bookmark, whose fk points at the moz_places row for its URL. A null title is
    // stored as SQL NULL, and the guid is "g" followed by the id.
    void bookmark(qint64 id, qint64 parent, const char* title, const char* url, qint64 added = 0,
                  qint64 modified = 0) {
        const qint64 place = placeOf(QString::fromUtf8(url));
        m_db->Execute(QStringLiteral("INSERT INTO moz_bookmarks VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?)"),
                      {id, place, parent, m_position++, title ? QVariant(QString::fromUtf8(title)) : QVariant(),
                       added, modified, QStringLiteral("g%1").arg(id)});
    }
    // Type 3 is a separator, with no title and zero dates.
    void separator(qint64 id, qint64 parent) {
        m_db->Execute(QStringLiteral("INSERT INTO moz_bookmarks VALUES (?, 3, NULL, ?, ?, NULL, 0, 0, ?)"),
                      {id, parent, m_position++, QStringLiteral("g%1").arg(id)});
    }
    // A tag is an untitled type 1 row below a tag folder that points at the same place as the
    // bookmark. Its id is NULL so SQLite assigns one; its position is 0 and it leaves the shared
    // counter alone.
    void tag(qint64 tagFolder, const char* url) {
        m_db->Execute(QStringLiteral("INSERT INTO moz_bookmarks VALUES (NULL, 1, ?, ?, 0, NULL, 0, 0, NULL)"),
                      {placeOf(QString::fromUtf8(url)), tagFolder});
    }
    // Attribute 1 is the description attribute inserted in the constructor.
    void description(qint64 item, const char* text) {
        m_db->Execute(QStringLiteral("INSERT INTO moz_items_annos VALUES (NULL, ?, 1, ?)"),
                      {item, QString::fromUtf8(text)});
    }

private:
    // Looks up the place by URL before inserting one, so a bookmark and its tags share one fk.
    qint64 placeOf(const QString& url) {
        const QVariant known = m_db->Scalar(QStringLiteral("SELECT id FROM moz_places WHERE url=?"), {url});
        if (known.isValid())
            return known.toLongLong();
        m_db->Execute(QStringLiteral("INSERT INTO moz_places (url) VALUES (?)"), {url});
        return m_db->LastInsertId();
    }
    std::unique_ptr<clsDbDatabase> m_db;
    // Shared by folders, bookmarks and separators; tags do not advance it.
    int m_position = 0;
};

// Returns the given column of the entry with this title, so the title must be unique in the store.
// The column name is pasted into the SQL.
QString storedDate(clsDbDatabase* db, const QString& column, const QString& title) {
    return db->Scalar(QStringLiteral("SELECT %1 FROM Favoriten WHERE Titel=?").arg(column), {title}).toString();
}

// Unix seconds formatted as local time in the store's text form, so expected values follow the
// process's time zone.
QString localText(qint64 unixSeconds) {
    return QDateTime::fromSecsSinceEpoch(unixSeconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

using BrowserProfileTest = ExchangeTest;

// Import from a places.sqlite whose rows sit in the -wal file: folders, tags, a description,
// dates, an untitled bookmark, a separator and a place: query. Afterwards the profile must be byte
// for byte unchanged, with no extra file.
TEST_F(BrowserProfileTest, FirefoxPlacesWithFoldersTagsDatesAndWalRowsNeverTouched) {
    const QString profile = tempPath(QStringLiteral("firefox/abcd.default-esr"));
    PlacesFile places(profile);
    // Firefox dates are microseconds since the Unix epoch; t1 is 1500000000 seconds times 1000000.
    const qint64 t1 = 1500000000LL * 1000000, t2 = 1600000000LL * 1000000;
    places.folder(10, 2, "Werkzeuge", "f10", t1);
    places.bookmark(11, 10, "Seite Ä", "https://example.org/a", t1, t2);
    places.separator(12, 10);
    places.bookmark(13, 10, nullptr, "https://example.org/ohne-titel", t2);
    // A place: query below the menu; the expected tree has no entry for it.
    places.bookmark(14, 2, "Meistbesucht", "place:sort=8&maxResults=10");
    places.bookmark(15, 3, "In der Leiste", "https://example.com/bar");
    places.bookmark(16, 5, "Sonstiges", "https://example.com/other");
    places.description(11, "Beschreibung aus Firefox");
    // Two tag folders tag the same URL, with beta made before alpha; the expected keywords read
    // "alpha, beta".
    places.folder(20, 4, "beta", "t20");
    places.tag(20, "https://example.org/a");
    places.folder(40, 4, "alpha", "t40");
    places.tag(40, "https://example.org/a");
    // The -wal file exists, so the rows above are only in the log and the import has to read them
    // from there.
    ASSERT_TRUE(QFileInfo::exists(profile + QStringLiteral("/places.sqlite-wal")));
    const auto before = snapshot(profile);

    const long to = folder(1, QStringLiteral("Firefox"));
    ASSERT_TRUE(cImport->Firefox(profile, to, false));
    // Expected: the menu's children land directly in the target, while toolbar and unfiled become
    // named folders. The separator and the query are left out, and the untitled bookmark takes its
    // URL as title.
    EXPECT_EQ(tree(to), QStringLiteral("[Lesezeichen-Symbolleiste]\n"
                                       "  In der Leiste <https://example.com/bar>\n"
                                       "[Weitere Lesezeichen]\n"
                                       "  Sonstiges <https://example.com/other>\n"
                                       "[Werkzeuge]\n"
                                       "  https://example.org/ohne-titel <https://example.org/ohne-titel>\n"
                                       "  Seite Ä <https://example.org/a> | Beschreibung aus Firefox\n"));
    EXPECT_EQ(storedDate(db(), QStringLiteral("Stichworte"), QStringLiteral("Seite Ä")), QStringLiteral("alpha, beta"));
    // The bookmark's added and edited dates come from dateAdded t1 and lastModified t2; the
    // folder's added date is checked too.
    EXPECT_EQ(storedDate(db(), QStringLiteral("datAdded"), QStringLiteral("Seite Ä")), localText(1500000000));
    EXPECT_EQ(storedDate(db(), QStringLiteral("datEdited"), QStringLiteral("Seite Ä")), localText(1600000000));
    EXPECT_EQ(storedDate(db(), QStringLiteral("datAdded"), QStringLiteral("Werkzeuge")), localText(1500000000));
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(u'\n').toStdString();
    // Not a byte changed, and no -shm or journal appeared beside Firefox's files.
    EXPECT_EQ(snapshot(profile), before);
}

// Six unreadable sources: each import fails with exactly one message naming the problem, and
// leaves both the store and the source files unchanged.
TEST_F(BrowserProfileTest, UnreadableProfilesSayWhyAndLeaveTheStoreAlone) {
    const QString garbage = tempPath(QStringLiteral("garbage"));
    // 4096 bytes of 'x' in place of a database file.
    ASSERT_TRUE(writeAll(garbage + QStringLiteral("/places.sqlite"), QByteArray(4096, 'x')));
    const QString foreign = tempPath(QStringLiteral("foreign"));
    QDir().mkpath(foreign);
    // A real SQLite file, but without any of Firefox's tables.
    clsDbDatabase::Create(foreign + QStringLiteral("/places.sqlite"))
        ->Execute(QStringLiteral("CREATE TABLE other (id INTEGER)"));
    const QString badJson = tempPath(QStringLiteral("badjson"));
    // JSON cut off after its first key.
    ASSERT_TRUE(writeAll(badJson + QStringLiteral("/Bookmarks"), QByteArray("{\"roots\": {\"bookmark_bar\": ")));
    const QString empty = tempPath(QStringLiteral("leer"));
    QDir().mkpath(empty);
    const struct {
        const char* name;
        bool firefox;
        QString profile;
        QString message; // a part of it
    } rows[] = {
        {"firefox: not a database", true, garbage, QStringLiteral("keine lesbare Lesezeichen-Datenbank von Firefox")},
        {"firefox: another program's database", true, foreign,
         QStringLiteral("keine lesbare Lesezeichen-Datenbank von Firefox")},
        {"firefox: no places.sqlite", true, empty, QStringLiteral("places.sqlite")},
        {"chromium: broken JSON", false, badJson, QStringLiteral("keine gültige Lesezeichen-Datei von Chromium")},
        {"chromium: no Bookmarks", false, empty, QStringLiteral("Bookmarks")},
        {"chromium: no such folder", false, tempPath(QStringLiteral("fehlt")), QStringLiteral("fehlt")},
    };
    const QString storeBefore = dump();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts().clear();
        const auto files = snapshot(row.profile);
        const bool ok = row.firefox ? cImport->Firefox(row.profile, 1, true) : cImport->Chromium(row.profile, 1, true);
        EXPECT_FALSE(ok);
        // Exactly one message per failure, and its text must contain the row's part.
        ASSERT_EQ(prompts().texts().size(), 1);
        EXPECT_TRUE(prompts().texts().first().contains(row.message)) << prompts().texts().first().toStdString();
        EXPECT_EQ(dump(), storeBefore);
        EXPECT_EQ(snapshot(row.profile), files);
    }
}

// The default profile is chosen from profiles.ini, under the normal, Flatpak and Snap folders
// below a home folder.
TEST_F(BrowserProfileTest, FirefoxDefaultProfileFromProfilesIni) {
    const struct {
        const char* name;
        const char* root; // below home
        const char* ini;
        const char* expected; // below root; "" for none
    } rows[] = {
        {"install section wins", ".mozilla/firefox",
         "[Profile1]\nName=a\nIsRelative=1\nPath=a.default\nDefault=1\n\n[Profile0]\nName=b\nIsRelative=1\n"
         "Path=b.default-esr\n\n[Install3B6073811A6ABF12]\nDefault=b.default-esr\nLocked=1\n",
         "b.default-esr"},
        {"Default=1 without install section", ".mozilla/firefox",
         "[Profile0]\nName=x\nIsRelative=1\nPath=x.first\n\n[Profile1]\nName=a\nIsRelative=1\nPath=a.default\n"
         "Default=1\n",
         "a.default"},
        {"only profile, Flatpak", ".var/app/org.mozilla.firefox/.mozilla/firefox",
         "[Profile0]\nName=f\nIsRelative=1\nPath=f.default\n", "f.default"},
        {"Snap", "snap/firefox/common/.mozilla/firefox", "[Profile0]\nName=s\nIsRelative=1\nPath=s.default\n",
         "s.default"},
        {"profile folder missing", ".mozilla/firefox", "[Profile0]\nName=g\nIsRelative=1\nPath=gone\nDefault=1\n",
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh temporary home per row, so profile folders of earlier rows cannot satisfy a
        // later one.
        QTemporaryDir home;
        const QString root = QDir(home.path()).filePath(QString::fromLatin1(row.root));
        ASSERT_TRUE(writeAll(root + QStringLiteral("/profiles.ini"), QByteArray(row.ini)));
        // Every named profile folder except "gone" exists, so the last row expects nothing only
        // because its folder is missing.
        for (const char* p : {"a.default", "b.default-esr", "x.first", "f.default", "s.default"})
            QDir().mkpath(QDir(root).filePath(QString::fromLatin1(p)));
        // An empty expected string stands for an empty QString result.
        const QString expected = *row.expected ? QDir(root).filePath(QString::fromLatin1(row.expected)) : QString();
        EXPECT_EQ(FirefoxDefaultProfileFolder(home.path()), expected);
    }
}

TEST_F(BrowserProfileTest, ChromiumFileOfARealProfileImportsWithDates) {
    // The fixture is read in place; the snapshot proves the import changed nothing there.
    const QString profile = fixture(kChromiumProfile);
    const auto before = snapshot(profile);
    const long to = folder(1, QStringLiteral("Chromium"));
    ASSERT_TRUE(cImport->Chromium(profile, to, false));
    // The untitled bookmark takes its URL as title.
    EXPECT_EQ(tree(to), QStringLiteral("[Bookmarks bar]\n"
                                       "  [Werkzeuge & Co]\n"
                                       "    [Unterordner]\n"
                                       "      Tief <https://example.net/deep>\n"
                                       "    Seite Ä \"zitiert\" <https://example.org/a?x=1&y=2>\n"
                                       "    日本語 <https://example.org/jp>\n"
                                       "  Oben <https://example.com/>\n"
                                       "[Other bookmarks]\n"
                                       "  Anderswo <https://example.com/other>\n"
                                       "  https://example.com/untitled <https://example.com/untitled>\n"));
    // 13441629403631813 µs after 1601-01-01 (UTC).
    EXPECT_EQ(storedDate(db(), QStringLiteral("datAdded"), QStringLiteral("Tief")),
              localText(13441629403631813LL / 1000000 - 11644473600LL));
    EXPECT_EQ(snapshot(profile), before);
}

// Recomputing the checksum over the roots of the fixture must give the checksum field Chromium
// stored.
TEST_F(BrowserProfileTest, ChecksumIsTheOneChromiumWrote) {
    const QJsonObject top = QJsonDocument::fromJson(readAll(fixture(kChromiumProfile + QStringLiteral("/Bookmarks"))))
                                .object();
    ASSERT_FALSE(top.isEmpty());
    EXPECT_EQ(clsExportChromium::Checksum(top.value(QLatin1String("roots")).toObject()),
              top.value(QLatin1String("checksum")).toString());
}

// Every url node of a Bookmarks file by its address: id and guid.
QMap<QString, QPair<QString, QString>> idsByUrl(const QJsonObject& top) {
    // URL nodes below every root key, keyed by address; if one address occurs twice, the later
    // node replaces the earlier.
    QMap<QString, QPair<QString, QString>> out;
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        if (node.value(QLatin1String("type")).toString() == QLatin1String("url"))
            out.insert(node.value(QLatin1String("url")).toString(),
                       {node.value(QLatin1String("id")).toString(), node.value(QLatin1String("guid")).toString()});
        for (const QJsonValue& c : node.value(QLatin1String("children")).toArray())
            walk(c.toObject());
    };
    const QJsonObject roots = top.value(QLatin1String("roots")).toObject();
    for (const QString& key : clsImportChromium::RootKeys())
        walk(roots.value(key).toObject());
    return out;
}

// Import, add two bookmarks, export back: the old file goes to the backup, the checksum and root
// GUIDs hold, old entries keep their ids and GUIDs, and reading it back gives the same tree.
TEST_F(BrowserProfileTest, ChromiumExportKeepsIdsGuidsAndABackupAndRoundTrips) {
    const QString profile = tempPath(QStringLiteral("chromium/Default"));
    // The export works on a copy, so the fixture stays untouched.
    ASSERT_TRUE(copyFolder(fixture(kChromiumProfile), profile));
    const QString file = profile + QStringLiteral("/Bookmarks");
    const QByteArray old = readAll(file);
    const QJsonObject oldTop = QJsonDocument::fromJson(old).object();

    const long mine = folder(1, QStringLiteral("Mein Chromium"));
    ASSERT_TRUE(cImport->Chromium(profile, mine, false));
    // The root folder the import made, found by its title.
    const long bar = long(db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Titel='Bookmarks bar'")).toLongLong());
    bookmark(bar, QStringLiteral("Neu hier"), QStringLiteral("https://example.com/neu"));
    // A bookmark directly in the target folder, outside both roots.
    bookmark(mine, QStringLiteral("Lose"), QStringLiteral("https://example.com/lose"));
    // The tree as exported, to compare with the read-back below.
    const QString exported = tree(mine);

    ASSERT_TRUE(cExport->Chromium(mine, profile));
    // The backup holds exactly the bytes the file had before the export.
    EXPECT_EQ(readAll(clsExportChromium::BackupFile(file)), old);
    QJsonParseError error;
    const QJsonObject top = QJsonDocument::fromJson(readAll(file), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(top.value(QLatin1String("version")).toInt(), 1);
    const QJsonObject roots = top.value(QLatin1String("roots")).toObject();
    // The written checksum matches one recomputed over the written roots.
    EXPECT_EQ(top.value(QLatin1String("checksum")).toString(), clsExportChromium::Checksum(roots));
    for (const QString& key : clsImportChromium::RootKeys()) {
        SCOPED_TRACE(key.toStdString());
        const QJsonObject root = roots.value(key).toObject();
        EXPECT_EQ(root.value(QLatin1String("type")).toString(), QStringLiteral("folder"));
        EXPECT_EQ(root.value(QLatin1String("guid")), oldTop[QLatin1String("roots")][key][QLatin1String("guid")]);
    }

    // Entries that were there keep id and guid (also the untitled one, whose title the import
    // filled in); new ones get fresh, unique ids and GUIDs.
    const auto before = idsByUrl(oldTop);
    const auto after = idsByUrl(top);
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    QSet<QString> ids, guids;
    for (const auto& v : after) {
        ids.insert(v.first);
        guids.insert(v.second);
    }
    // As many distinct ids and GUIDs as URL nodes: no two nodes share either.
    EXPECT_EQ(ids.size(), after.size());
    EXPECT_EQ(guids.size(), after.size());
    EXPECT_TRUE(after.contains(QStringLiteral("https://example.com/neu")));
    EXPECT_FALSE(before.contains(QStringLiteral("https://example.com/neu")));

    // Read back: the same tree; the loose bookmark went to the other bookmarks.
    const long back = folder(1, QStringLiteral("Zurück"));
    // Read back into a fresh folder.
    ASSERT_TRUE(cImport->Chromium(profile, back, false));
    QString got = tree(back);
    // In exported the loose bookmark sits at depth 0 of the target folder; read back, it is a
    // child of Other bookmarks with a two-space indent. Removing each form of the line makes the
    // two trees comparable.
    EXPECT_TRUE(got.contains(QStringLiteral("[Other bookmarks]\n  Anderswo <https://example.com/other>\n")));
    EXPECT_TRUE(got.contains(QStringLiteral("  Lose <https://example.com/lose>\n"))) << got.toStdString();
    got.remove(QStringLiteral("  Lose <https://example.com/lose>\n"));
    EXPECT_EQ(got, QString(exported).remove(QStringLiteral("Lose <https://example.com/lose>\n")));
}

// The export refuses while SingletonLock points at a live process on this host or at any other
// host; a lock left by a process that no longer exists does not block it.
TEST_F(BrowserProfileTest, ChromiumExportOnlyWhileTheBrowserIsClosed) {
    // The buffer is zero-filled and one byte is held back, so the name ends in NUL even when cut
    // off.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const struct {
        const char* name;
        // Target of the SingletonLock symlink, in the form "host-pid".
        QString lockTarget; // "" for no lock
        bool blnRefused;
    } rows[] = {
        {"no lock", QString(), false},
        {"running here", QStringLiteral("%1-%2").arg(QString::fromLocal8Bit(host)).arg(::getpid()), true},
        // Above the largest process number Linux hands out: no such process.
        {"left by a crash", QStringLiteral("%1-%2").arg(QString::fromLocal8Bit(host)).arg(4194304 + 1), false},
        {"running elsewhere", QStringLiteral("anderer-rechner-%1").arg(::getpid()), true},
    };
    const long what = folder(1, QStringLiteral("Export"));
    bookmark(what, QStringLiteral("Eins"), QStringLiteral("https://example.com/1"));
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts().clear();
        // Each row gets its own user data folder, with the profile Default below it and the lock
        // beside it.
        const QString userData = tempPath(QStringLiteral("lock%1").arg(n++));
        const QString profile = userData + QStringLiteral("/Default");
        ASSERT_TRUE(copyFolder(fixture(kChromiumProfile), profile));
        if (!row.lockTarget.isEmpty())
            ASSERT_TRUE(QFile::link(row.lockTarget, userData + QStringLiteral("/SingletonLock")));
        const QByteArray old = readAll(profile + QStringLiteral("/Bookmarks"));
        // The export succeeds exactly when the row is not refused.
        EXPECT_EQ(cExport->Chromium(what, profile), !row.blnRefused);
        if (row.blnRefused) {
            ASSERT_EQ(prompts().texts().size(), 1);
            EXPECT_TRUE(prompts().texts().first().contains(QStringLiteral("Bitte beenden Sie ihn")));
            EXPECT_EQ(readAll(profile + QStringLiteral("/Bookmarks")), old);
            // A refused export leaves no backup file either.
            EXPECT_FALSE(QFileInfo::exists(clsExportChromium::BackupFile(profile + QStringLiteral("/Bookmarks"))));
        } else {
            EXPECT_TRUE(prompts().texts().isEmpty());
            // An export that goes ahead changes the file.
            EXPECT_NE(readAll(profile + QStringLiteral("/Bookmarks")), old);
        }
    }
}

// Sync rules for a Firefox profile, a Chromium profile and an older store rule. Import all twice
// without doubling; export all writes only the Chromium file.
TEST_F(BrowserProfileTest, SyncRulesWithBrowserProfilesAndOlderRulesAsBefore) {
    clsSynchronize sync;
    const QString firefox = tempPath(QStringLiteral("ff"));
    PlacesFile places(firefox);
    places.bookmark(10, 2, "Aus Firefox", "https://example.org/ff");
    const QString chromium = tempPath(QStringLiteral("cr/Default"));
    ASSERT_TRUE(copyFolder(fixture(kChromiumProfile), chromium));
    const QString otherStore = tempPath(QStringLiteral("andere.lkh"));
    {
        clsStore s;
        s.cDatabaseDefinition().CreateDB(otherStore);
    }
    const long ff = folder(1, QStringLiteral("FF")), cr = folder(1, QStringLiteral("CR"));
    // Rule kind 4, which the title check below shows as the store kind.
    const long older = sync.CreateRule(4, otherStore, 1, false, false, false);
    // Export set on a Firefox rule (an older dialog could not prevent it) does nothing.
    sync.CreateRule(kSyncFirefox, firefox, ff, true, true, true);
    sync.CreateRule(kSyncChromium, chromium, cr, true, true, true);
    EXPECT_EQ(clsSynchronize::TitleForSynchronizeWith(4), QStringLiteral("Linkhort"));
    EXPECT_EQ(clsSynchronize::TitleForSynchronizeWith(kSyncFirefox), QStringLiteral("Firefox"));
    EXPECT_EQ(clsSynchronize::TitleForSynchronizeWith(kSyncChromium), QStringLiteral("Chromium"));
    EXPECT_EQ(sync.Rule(older)->intBrowser, 4);

    // The asking setting is off; the test also expects no prompts by its end.
    cSettings->setBlnAskBeforeSync(false);
    const auto firefoxFiles = snapshot(firefox);
    // Two imports counted with three rules defined.
    EXPECT_EQ(sync.ImportAll(), 2);
    EXPECT_EQ(tree(ff), QStringLiteral("Aus Firefox <https://example.org/ff>\n"));
    EXPECT_TRUE(tree(cr).contains(QStringLiteral("Tief <https://example.net/deep>")));
    // Imported again with overwrite: nothing doubles.
    const QString once = tree(1);
    // The rules were made with the overwrite flags set, so a second import leaves the whole tree
    // as it was.
    EXPECT_EQ(sync.ImportAll(), 2);
    EXPECT_EQ(tree(1), once);

    bookmark(cr, QStringLiteral("Aus dem Speicher"), QStringLiteral("https://example.com/store"));
    // One export: the Chromium file gains the new bookmark, and the Firefox files stay byte for
    // byte as they were.
    EXPECT_EQ(sync.ExportAll(), 1);
    EXPECT_TRUE(readAll(chromium + QStringLiteral("/Bookmarks")).contains("https://example.com/store"));
    EXPECT_EQ(snapshot(firefox), firefoxFiles);
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(u'\n').toStdString();
}

TEST_F(BrowserProfileTest, CommandLine) {
    const QString profile = tempPath(QStringLiteral("cr/Default"));
    ASSERT_TRUE(copyFolder(fixture(kChromiumProfile), profile));
    const QString ff = tempPath(QStringLiteral("ff"));
    {
        // The places connection closes at the end of this scope, before the commands run.
        PlacesFile places(ff);
        places.bookmark(10, 3, "Leiste", "https://example.org/leiste");
    }
    const long to = folder(1, QStringLiteral("Import"));
    for (const QStringList& args :
         {QStringList{QStringLiteral("import"), QStringLiteral("chromium"), storePath(), profile, QStringLiteral("--to"),
                      QString::number(to)},
          QStringList{QStringLiteral("import"), QStringLiteral("firefox"), storePath(), ff, QStringLiteral("--to"),
                      QString::number(to), QStringLiteral("--overwrite")},
          QStringList{QStringLiteral("export"), QStringLiteral("chromium"), storePath(), profile,
                      QStringLiteral("--folder"), QString::number(to)}}) {
        // Each command must end with exit code 0; on failure the arguments and error output are
        // shown.
        const CliResult r = RunLkh(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString() << "\n" << r.err.toStdString();
    }
    const QByteArray written = readAll(profile + QStringLiteral("/Bookmarks"));
    EXPECT_TRUE(written.contains("https://example.org/leiste"));
    EXPECT_TRUE(written.contains("https://example.net/deep"));
    // A Firefox import given the Chromium profile and --rating; exit code 2 is expected.
    const CliResult refused = RunLkh({QStringLiteral("import"), QStringLiteral("firefox"), storePath(), profile,
                                      QStringLiteral("--to"), QString::number(to), QStringLiteral("--rating"),
                                      QStringLiteral("2")});
    EXPECT_EQ(refused.exitCode, 2);
}

// A places.sqlite that Firefox itself filled from a bookmark file (skipped without Firefox).
TEST_F(BrowserProfileTest, PlacesWrittenByFirefoxImports) {
    // A Netscape file with nested folders, a separator, tags, dates and non-ASCII titles, for
    // Firefox itself to import.
    const QString html = tempPath(QStringLiteral("bookmarks.html"));
    ASSERT_TRUE(writeAll(html, QByteArray(R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 ADD_DATE="1600000000" LAST_MODIFIED="1600000100">Werkzeuge &amp; Co</H3>
    <DL><p>
        <DT><A HREF="https://example.org/a?x=1&amp;y=2" ADD_DATE="1500000000" LAST_MODIFIED="1500000500" TAGS="alpha,beta">Seite Ä</A>
        <HR>
        <DT><H3 ADD_DATE="1600000000">Tiefer</H3>
        <DL><p>
            <DT><A HREF="https://example.net/deep" ADD_DATE="1510000000">日本語</A>
        </DL><p>
    </DL><p>
    <DT><A HREF="https://example.com/" ADD_DATE="1400000000">Oben</A>
</DL><p>
)")));
    const QString profile = tempPath(QStringLiteral("ffprofile"));
    // Exit code 2 means no Firefox, so the test is skipped; any other code but 0 fails with the
    // driver's error output.
    const FirefoxProfileRun driver = MakeFirefoxProfile(profile, html);
    if (driver.exitCode == 2)
        GTEST_SKIP() << "no Firefox installed";
    ASSERT_EQ(driver.exitCode, 0) << driver.err;

    const auto before = snapshot(profile);
    const long to = folder(1, QStringLiteral("Firefox"));
    ASSERT_TRUE(cImport->Firefox(profile, to, false));
    const QString imported = tree(to);
    EXPECT_TRUE(imported.contains(QStringLiteral("[Werkzeuge & Co]\n"
                                                 "  [Tiefer]\n"
                                                 "    日本語 <https://example.net/deep>\n"
                                                 "  Seite Ä <https://example.org/a?x=1&y=2>\n")))
        << imported.toStdString();
    EXPECT_TRUE(imported.contains(QStringLiteral("Oben <https://example.com/>\n"))) << imported.toStdString();
    EXPECT_EQ(storedDate(db(), QStringLiteral("Stichworte"), QStringLiteral("Seite Ä")), QStringLiteral("alpha, beta"));
    EXPECT_EQ(storedDate(db(), QStringLiteral("datAdded"), QStringLiteral("Seite Ä")), localText(1500000000));
    // The edited date comes from LAST_MODIFIED of the bookmark.
    EXPECT_EQ(storedDate(db(), QStringLiteral("datEdited"), QStringLiteral("Seite Ä")), localText(1500000500));
    EXPECT_EQ(storedDate(db(), QStringLiteral("datAdded"), QStringLiteral("Oben")), localText(1400000000));
    EXPECT_EQ(storedDate(db(), QStringLiteral("datAdded"), QStringLiteral("Werkzeuge & Co")), localText(1600000000));
    EXPECT_EQ(snapshot(profile), before);
}

} // namespace

namespace {
// Our Netscape export with dates and keywords, imported by a fresh Firefox profile, read back
// from the places.sqlite that Firefox wrote (skipped without Firefox).
TEST_F(BrowserProfileTest, NetscapeExportKeepsDatesAndTagsInFirefox) {
    // Export with keywords and dates, let Firefox import it, then read Firefox's own tables: every
    // title, added date and tag set must arrive.
    const long what = folder(1, QStringLiteral("Für Firefox"));
    const long sub = folder(what, QStringLiteral("Werkzeuge & Co"));
    const struct {
        long parent;
        const char* title;
        const char* url;
        const char* keywords;
        qint64 added; // Unix seconds
    } rows[] = {
        {what, "Seite Ä \"zitiert\"", "https://example.org/a?x=1&y=2", "alpha, beta", 1500000000},
        {sub, "日本語", "https://example.net/jp", "", 1510000000},
        {sub, "Ohne Stichworte <b>", "https://example.com/plain", "gamma", 1400000000},
    };
    for (const auto& r : rows) {
        const long id = bookmark(r.parent, QString::fromUtf8(r.title), QString::fromUtf8(r.url));
        // Keywords and the added date are set directly in the table, with the date in local text
        // form.
        db()->Execute(QStringLiteral("UPDATE Favoriten SET Stichworte=?, datAdded=? WHERE Id=?"),
                      {QString::fromUtf8(r.keywords), localText(r.added), qlonglong(id)});
    }
    const QString html = tempPath(QStringLiteral("export.html"));
    ASSERT_TRUE(cExport->Netscape(what, html, true, true));

    const QString profile = tempPath(QStringLiteral("roundtrip"));
    const FirefoxProfileRun driver = MakeFirefoxProfile(profile, html);
    if (driver.exitCode == 2)
        GTEST_SKIP() << "no Firefox installed";
    ASSERT_EQ(driver.exitCode, 0) << driver.err;

    // Firefox's own tables, from a copy (with its log) as the import reads them.
    QTemporaryDir copyDir;
    // A copy, together with its -wal, is opened, so Firefox's files stay untouched and rows still
    // in the log are seen.
    const QString copy = copyDir.filePath(QStringLiteral("places.sqlite"));
    ASSERT_TRUE(QFile::copy(profile + QStringLiteral("/places.sqlite"), copy));
    if (QFileInfo::exists(profile + QStringLiteral("/places.sqlite-wal")))
        ASSERT_TRUE(QFile::copy(profile + QStringLiteral("/places.sqlite-wal"), copy + QStringLiteral("-wal")));
    auto places = clsDbDatabase::Open(copy, false, QString());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title);
        // The bookmark row for the URL, without its tag rows: those have no title and sit in a
        // folder whose parent is the tags root.
        auto rs = places->OpenRecordset(QStringLiteral("SELECT b.title, b.dateAdded, b.fk FROM moz_bookmarks b JOIN "
                                                       "moz_places p ON p.id = b.fk WHERE p.url = ? AND b.title IS "
                                                       "NOT NULL AND b.parent NOT IN (SELECT id FROM moz_bookmarks "
                                                       "WHERE parent = (SELECT id FROM moz_bookmarks WHERE guid = "
                                                       "'tags________'))"),
                                        {QString::fromUtf8(r.url)});
        ASSERT_FALSE(rs->EOF_());
        EXPECT_EQ(rs->Text(QStringLiteral("title")), QString::fromUtf8(r.title));
        // dateAdded is in microseconds; divided by 1000000 it must give the Unix seconds set
        // above.
        EXPECT_EQ(rs->Long(QStringLiteral("dateAdded")) / 1000000, r.added);
        QStringList tags;
        // Titles of the tag folders over rows pointing at the same place, sorted and joined with
        // ", ", must equal the keywords; "gamma" gives one tag, an empty string none.
        auto ts = places->OpenRecordset(
            QStringLiteral("SELECT t.title FROM moz_bookmarks b JOIN moz_bookmarks t ON t.id = b.parent WHERE b.fk = ? "
                           "AND t.parent = (SELECT id FROM moz_bookmarks WHERE guid = 'tags________') ORDER BY t.title"),
            {rs->Long(QStringLiteral("fk"))});
        for (; !ts->EOF_(); ts->MoveNext())
            tags << ts->Text(QStringLiteral("title"));
        EXPECT_EQ(tags.join(QStringLiteral(", ")), QString::fromUtf8(r.keywords));
    }
}
} // namespace
