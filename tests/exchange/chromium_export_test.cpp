// The export into a Chromium profile as a person who has bookmarks of their own in the browser
// sees it: a folder of the store is merged into the profile written by a real Chromium, the
// browser's other bookmarks stay with their ids and GUIDs, every run keeps a dated backup, a
// full disk leaves the old file, and the browser's user data folder stands for its profile.

#include "ExchangeTest.h"
#include "SmallMount.h"

#include "core/clsSettings.h"
#include "exchange/clsExport.h"
#include "exchange/clsExportChromium.h"
#include "exchange/clsImport.h"
#include "exchange/clsImportChromium.h"
#include "exchange/clsSynchronize.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Relative path of a Bookmarks file written by a real Chromium. elevenBookmarks adds five
// bookmarks and the tests expect eleven, so this file holds six distinct bookmark URLs of the
// browser's own.
const QString kRealProfile = QStringLiteral("chromium/extension-filled/Bookmarks");

// Invalid JSON, or a document that is not an object, gives an empty object, so later lookups fail
// as mismatches instead of crashing.
QJsonObject parse(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

// A file without "roots" gives an empty object, so every root then reads as empty.
QJsonObject rootsOf(const QJsonObject& top) {
    return top.value(QLatin1String("roots")).toObject();
}

// One bookmark of a Bookmarks file: where it is (root key and folder names), id and GUID.
struct Node {
    // Root key followed by the names of the enclosing folders, joined with '/', for example
    // "other/Unter".
    QString path;
    QString name;
    QString id;
    QString guid;
    // The defaulted comparison checks all four fields, so an EXPECT_EQ fails on a changed place,
    // name, id or GUID.
    bool operator==(const Node&) const = default;
};
// Lets GoogleTest print a Node in failure messages as its path, name, id and GUID on one line.
void PrintTo(const Node& n, std::ostream* os) {
    *os << (n.path + u' ' + n.name + QStringLiteral(" id=") + n.id + QStringLiteral(" guid=") + n.guid).toStdString();
}

// Depth-first walk that calls f for each child of node, passing the parent's path. It then
// descends into children typed "folder", with the folder's name appended to the path. The node
// passed in, such as a root, is never reported itself.
void walkNodes(const QJsonObject& node, const QString& path,
               const std::function<void(const QJsonObject&, const QString&)>& f) {
    for (const QJsonValue& v : node.value(QLatin1String("children")).toArray()) {
        const QJsonObject child = v.toObject();
        f(child, path);
        if (child.value(QLatin1String("type")).toString() == QLatin1String("folder"))
            walkNodes(child, path + QLatin1Char('/') + child.value(QLatin1String("name")).toString(), f);
    }
}

// Every bookmark of the file by its address.
QMap<QString, Node> bookmarksOf(const QJsonObject& top) {
    // Keyed by URL: a URL that occurs twice keeps only the node visited last. The size therefore
    // counts distinct URLs, and the tests use each URL once.
    QMap<QString, Node> out;
    for (const QString& key : clsImportChromium::RootKeys())
        walkNodes(rootsOf(top).value(key).toObject(), key, [&](const QJsonObject& n, const QString& path) {
            // Only "url" nodes get an entry; folders only shape the path.
            if (n.value(QLatin1String("type")).toString() == QLatin1String("url"))
                out.insert(n.value(QLatin1String("url")).toString(),
                           {path, n.value(QLatin1String("name")).toString(), n.value(QLatin1String("id")).toString(),
                            n.value(QLatin1String("guid")).toString()});
        });
    return out;
}

// Every id of the file, roots included, as often as it occurs.
QStringList idsOf(const QJsonObject& top) {
    // Unlike bookmarksOf, this keeps duplicates and folders, so expectValidFile can compare the
    // count of ids with the count of distinct ids.
    QStringList ids;
    for (const QString& key : clsImportChromium::RootKeys()) {
        const QJsonObject root = rootsOf(top).value(key).toObject();
        // The root's own id is recorded too, so a bookmark reusing a root's id shows up as a
        // duplicate.
        ids << root.value(QLatin1String("id")).toString();
        walkNodes(root, key,
                  [&](const QJsonObject& n, const QString&) { ids << n.value(QLatin1String("id")).toString(); });
    }
    return ids;
}

// Checks that the stored checksum matches one recomputed over the roots, that no id occurs twice
// and that no node lacks an id. An absent id reads as an empty string, which the last check
// catches.
void expectValidFile(const QJsonObject& top) {
    EXPECT_EQ(top.value(QLatin1String("checksum")).toString(), clsExportChromium::Checksum(rootsOf(top)));
    const QStringList ids = idsOf(top);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << ids.join(u',').toStdString();
    EXPECT_FALSE(ids.contains(QString()));
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    // Keeps only the permission bits (07777) and drops the file type. A failed stat returns
    // mode_t(-1), which equals none of the expected modes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

QStringList backupsIn(const QString& profile) {
    // The pattern needs a '-' after "backup", so an undated "Bookmarks.linkhort-backup" is not
    // listed. Sorting by name puts the yyyyMMdd-HHmmss stamps oldest first.
    return QDir(profile).entryList({QStringLiteral("Bookmarks.linkhort-backup-*")}, QDir::Files, QDir::Name);
}


// Fixture over ExchangeTest whose helpers build Chromium profiles that already hold the browser's
// own bookmarks.
class ChromiumExportTest : public ExchangeTest {
protected:
    // The file the real Chromium wrote, with a folder of five more bookmarks on the bar: eleven
    // bookmarks of the browser's own.
    static QByteArray elevenBookmarks() {
        // Appends a folder "Mehr" with id 13 to the bar, holding bookmarks with ids 14 to 18. The
        // GUIDs end in the same numbers, so each id and GUID stays distinct.
        QJsonObject top = parse(readAll(fixture(kRealProfile)));
        QJsonObject roots = rootsOf(top);
        QJsonObject bar = roots.value(QLatin1String("bookmark_bar")).toObject();
        QJsonArray more;
        for (int i = 0; i < 5; ++i)
            more.append(QJsonObject{
                {QStringLiteral("id"), QString::number(14 + i)},
                {QStringLiteral("guid"), QStringLiteral("00000000-0000-4000-8000-0000000000%1").arg(14 + i)},
                {QStringLiteral("name"), QStringLiteral("Eigenes %1").arg(i)},
                {QStringLiteral("type"), QStringLiteral("url")},
                {QStringLiteral("date_added"), QStringLiteral("13441629403640000")},
                {QStringLiteral("url"), QStringLiteral("https://example.org/eigenes/%1").arg(i)}});
        QJsonArray children = bar.value(QLatin1String("children")).toArray();
        children.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("13")},
                                    {QStringLiteral("guid"), QStringLiteral("00000000-0000-4000-8000-000000000013")},
                                    {QStringLiteral("name"), QStringLiteral("Mehr")},
                                    {QStringLiteral("type"), QStringLiteral("folder")},
                                    {QStringLiteral("date_added"), QStringLiteral("13441629403640000")},
                                    {QStringLiteral("date_modified"), QStringLiteral("0")},
                                    {QStringLiteral("children"), more}});
        bar.insert(QStringLiteral("children"), children);
        roots.insert(QStringLiteral("bookmark_bar"), bar);
        top.insert(QStringLiteral("roots"), roots);
        // The roots changed, so the checksum is recomputed with the same function expectValidFile
        // later compares against.
        top.insert(QStringLiteral("checksum"), clsExportChromium::Checksum(roots));
        return QJsonDocument(top).toJson();
    }

    // A user data folder as the browser leaves it, with the profile "Default" holding `bookmarks`.
    QString makeProfile(const QString& name, const QByteArray& bookmarks) {
        const QString userData = tempPath(name);
        const QString profile = userData + QStringLiteral("/Default");
        // Empty "Local State" and "Preferences" files make userData and its "Default" folder the
        // layout the export looks for. With empty bookmarks no Bookmarks file exists, as in a
        // fresh profile. The result is the profile folder, not userData.
        EXPECT_TRUE(writeAll(userData + QStringLiteral("/Local State"), "{}"));
        EXPECT_TRUE(writeAll(profile + QStringLiteral("/Preferences"), "{}"));
        if (!bookmarks.isEmpty()) {
            EXPECT_TRUE(writeAll(profile + QStringLiteral("/Bookmarks"), bookmarks));
        }
        return profile;
    }
};

// The same scenario runs through the export engine, the lkh command line and a sync rule. Each row
// gets its own profile, so the files and backups of one row never mix with another's.
TEST_F(ChromiumExportTest, MergeKeepsTheBrowsersBookmarksAndABackupOfEveryRun) {
    // Turned off for the sync-rule row; each row ends by expecting that no prompt was shown at
    // all.
    cSettings->setBlnAskBeforeSync(false);
    enum class Via { Engine, Lkh, SyncRule };
    const struct {
        const char* name;
        Via via;
    } rows[] = {{"engine", Via::Engine}, {"lkh", Via::Lkh}, {"sync-rule", Via::SyncRule}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Prompts left from an earlier row would fail this row's final check.
        prompts().clear();
        const QString profile = makeProfile(QString::fromLatin1(row.name), elevenBookmarks());
        const QString file = profile + QStringLiteral("/Bookmarks");
        const QByteArray original = readAll(file);
        const QJsonObject top0 = parse(original);
        const auto browsers = bookmarksOf(top0);
        // Six bookmarks from the fixture plus the five in "Mehr".
        ASSERT_EQ(browsers.size(), 11);

        // The row name is part of the folder name, so the three rows' folders in the one store
        // differ.
        const long drei = folder(1, QStringLiteral("Drei ") + QString::fromLatin1(row.name));
        const long eins = bookmark(drei, QStringLiteral("Eins"), QStringLiteral("https://example.com/eins"));
        const long zwei = bookmark(drei, QStringLiteral("Zwei"), QStringLiteral("https://example.com/zwei"));
        const long drittens = bookmark(drei, QStringLiteral("Drei"), QStringLiteral("https://example.com/drei"));
        // Returns whether one export succeeded. The Engine and Lkh cases return from inside the
        // switch; SyncRule breaks out of it to the code that follows.
        const auto run = [&] {
            switch (row.via) {
            case Via::Engine:
                return cExport->Chromium(drei, profile);
            case Via::Lkh: {
                const CliResult r = RunLkh({QStringLiteral("export"), QStringLiteral("chromium"), storePath(), profile,
                                            QStringLiteral("--folder"), QString::number(drei)});
                // The command line names the backup it made on stderr.
                EXPECT_TRUE(r.err.contains(QStringLiteral("Bookmarks.linkhort-backup-"))) << r.err.toStdString();
                return r.exitCode == 0;
            }
            case Via::SyncRule:
                break;
            }
            clsSynchronize sync;
            // The rule lives only for this run: ExportAll must report exactly one export, and the
            // rule is deleted afterwards. The next run or row then creates its own.
            const long rule = sync.CreateRule(kSyncChromium, profile, drei, false, true, true);
            const bool ran = sync.ExportAll() == 1;
            sync.DeleteRule(rule);
            return ran;
        };
        ASSERT_TRUE(run());
        const QByteArray once = readAll(file);
        const QJsonObject top1 = parse(once);
        expectValidFile(top1);
        auto after = bookmarksOf(top1);
        // The browser's 11 plus the 3 exported bookmarks: 14.
        EXPECT_EQ(after.size(), 14);
        // Each of the browser's bookmarks keeps its place, name, id and GUID.
        for (auto it = browsers.begin(); it != browsers.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        // The bar was not part of the export: not a byte of it changed.
        EXPECT_EQ(rootsOf(top1).value(QLatin1String("bookmark_bar")),
                  rootsOf(top0).value(QLatin1String("bookmark_bar")));
        // The exported folder's contents land directly in the "other" root, not in a subfolder
        // named after the store's folder.
        EXPECT_EQ(after.value(QStringLiteral("https://example.com/eins")).path, QStringLiteral("other"));
        // Ids and GUIDs from the first run, kept to compare with the second run.
        const Node einsNode = after.value(QStringLiteral("https://example.com/eins"));
        const Node zweiNode = after.value(QStringLiteral("https://example.com/zwei"));
        const Node dreiNode = after.value(QStringLiteral("https://example.com/drei"));

        // Renamed, readdressed and moved in the store: the same three nodes of the browser
        // follow, nothing doubles.
        db()->Execute(QStringLiteral("UPDATE Favoriten SET Titel='Eins neu' WHERE Id=?"), {qlonglong(eins)});
        // Eins is renamed, and Zwei is readdressed here; below, Drittens is moved into a new
        // subfolder.
        db()->Execute(QStringLiteral("UPDATE Favoriten SET URL='https://example.com/zwei-neu' WHERE Id=?"),
                      {qlonglong(zwei)});
        // Drittens is expected afterwards at "other/Unter".
        const long unter = folder(drei, QStringLiteral("Unter"));
        db()->Execute(QStringLiteral("UPDATE Favoriten SET Parent=? WHERE Id=?"),
                      {qlonglong(unter), qlonglong(drittens)});
        ASSERT_TRUE(run());
        const QJsonObject top2 = parse(readAll(file));
        expectValidFile(top2);
        after = bookmarksOf(top2);
        // Still 14: Zwei's new URL took over its old node, and the old URL is gone rather than
        // doubled.
        EXPECT_EQ(after.size(), 14);
        for (auto it = browsers.begin(); it != browsers.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        // Matching the first run's id and GUID shows the browser's node was updated, not
        // recreated.
        EXPECT_EQ(after.value(QStringLiteral("https://example.com/eins")),
                  (Node{QStringLiteral("other"), QStringLiteral("Eins neu"), einsNode.id, einsNode.guid}));
        EXPECT_EQ(after.value(QStringLiteral("https://example.com/zwei-neu")),
                  (Node{QStringLiteral("other"), QStringLiteral("Zwei"), zweiNode.id, zweiNode.guid}));
        EXPECT_EQ(after.value(QStringLiteral("https://example.com/drei")),
                  (Node{QStringLiteral("other/Unter"), QStringLiteral("Drei"), dreiNode.id, dreiNode.guid}));

        // Two runs, two backups: the browser's own file and the one after the first run.
        const QStringList backups = backupsIn(profile);
        // One backup per run; none of them is pruned yet.
        ASSERT_EQ(backups.size(), 2) << backups.join(u' ').toStdString();
        // Backups sort by name, oldest first. at(0) is the file as it was before the first run,
        // and at(1) is the first run's output.
        EXPECT_EQ(readAll(profile + u'/' + backups.at(0)), original);
        EXPECT_EQ(readAll(profile + u'/' + backups.at(1)), once);
        // The stamp is the date and time to the second. The optional numeric suffix allows a
        // second backup within the same second, and that name sorts after the one without a
        // suffix.
        for (const QString& b : backups)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Bookmarks\\.linkhort-backup-\\d{8}-\\d{6}(-\\d+)?$"))
                            .match(b)
                            .hasMatch())
                << b.toStdString();
        // No way of running, the sync rule included, may ask anything.
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(u'\n').toStdString();
    }
}

TEST_F(ChromiumExportTest, ReplaceOnTheCommandLineKeepsOnlyTheFolderAndNamesTheBackup) {
    const QString profile = makeProfile(QStringLiteral("ersetzen"), elevenBookmarks());
    const QString file = profile + QStringLiteral("/Bookmarks");
    const QByteArray original = readAll(file);
    const auto browsers = bookmarksOf(parse(original));
    const long what = folder(1, QStringLiteral("Ersatz"));
    bookmark(what, QStringLiteral("Anderswo"), QStringLiteral("https://example.com/other"));
    bookmark(what, QStringLiteral("Neu"), QStringLiteral("https://example.com/neu"));

    // "--replace" drops everything the profile held except what the exported folder brings.
    const CliResult r = RunLkh({QStringLiteral("export"), QStringLiteral("chromium"), storePath(), profile,
                                QStringLiteral("--folder"), QString::number(what), QStringLiteral("--replace")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList backups = backupsIn(profile);
    // One run, one backup, holding the untouched original.
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(r.err.contains(backups.first())) << r.err.toStdString();
    // Eleven browser bookmarks minus the one whose URL is also exported: ten removed.
    EXPECT_TRUE(r.err.contains(QStringLiteral("10 entfernt"))) << r.err.toStdString();
    EXPECT_EQ(readAll(profile + u'/' + backups.first()), original);
    const QJsonObject top = parse(readAll(file));
    expectValidFile(top);
    const auto after = bookmarksOf(top);
    // QMap keys are sorted, so ".../neu" comes before ".../other"; only the two exported URLs
    // remain.
    EXPECT_EQ(after.keys(),
              (QStringList{QStringLiteral("https://example.com/neu"), QStringLiteral("https://example.com/other")}));
    // The one that was there already is still the browser's node.
    EXPECT_EQ(after.value(QStringLiteral("https://example.com/other")),
              browsers.value(QStringLiteral("https://example.com/other")));
    // The bar's children list is emptied entirely, including the "Mehr" folder.
    EXPECT_TRUE(rootsOf(top).value(QLatin1String("bookmark_bar"))[QLatin1String("children")].toArray().isEmpty());

    // "--replace" given to another format is a usage error with exit code 2, like the misplaced
    // options in the command-line tests.
    const CliResult wrongFormat =
        RunLkh({QStringLiteral("export"), QStringLiteral("xbel"), storePath(), tempPath(QStringLiteral("x.xbel")),
                QStringLiteral("--folder"), QString::number(what), QStringLiteral("--replace")});
    EXPECT_EQ(wrongFormat.exitCode, 2);
}

TEST_F(ChromiumExportTest, NewFilesHaveUniqueIdsAndArePrivate) {
    const long what = folder(1, QStringLiteral("Export"));
    bookmark(what, QStringLiteral("Eins"), QStringLiteral("https://example.com/1"));
    const long sub = folder(what, QStringLiteral("Ordner"));
    bookmark(sub, QStringLiteral("Zwei"), QStringLiteral("https://example.com/2"));
    bookmark(what, QStringLiteral("Drei"), QStringLiteral("https://example.com/3"));
    // The mode set before the export, and the mode expected after it. A fresh file and one
    // readable by all end at 0600, while a stricter 0400 file keeps its mode.
    const struct {
        const char* name;
        int before; // the old file's mode, -1 for none
        mode_t after;
    } rows[] = {
        {"fresh profile", -1, 0600},
        {"file readable by all", 0644, 0600},
        {"stricter file", 0400, 0400},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A negative mode means no Bookmarks file is written, as in a fresh profile.
        const QString profile =
            makeProfile(QString::fromLatin1(row.name), row.before < 0 ? QByteArray() : readAll(fixture(kRealProfile)));
        const QString file = profile + QStringLiteral("/Bookmarks");
        if (row.before >= 0) {
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(row.before)), 0);
        }
        ASSERT_TRUE(cExport->Chromium(what, profile));
        // The whole mode must match, not just the owner's bits.
        EXPECT_EQ(modeOf(file), row.after);
        const QJsonObject top = parse(readAll(file));
        expectValidFile(top);
        EXPECT_TRUE(bookmarksOf(top).contains(QStringLiteral("https://example.com/2")));
        // No backup may grant group or others any access, whatever the old file's mode was. A
        // fresh profile has no backups to check.
        for (const QString& b : backupsIn(profile))
            EXPECT_EQ(modeOf(profile + u'/' + b) & 077, mode_t(0)) << b.toStdString();
    }
}

TEST_F(ChromiumExportTest, UserDataFolderStandsForItsDefaultProfile) {
    const long what = folder(1, QStringLiteral("Export"));
    bookmark(what, QStringLiteral("Eins"), QStringLiteral("https://example.com/1"));

    const QString profile = makeProfile(QStringLiteral("chromium"), readAll(fixture(kRealProfile)));
    // tempPath with the same name gives the folder makeProfile created, so userData is the parent
    // of profile.
    const QString userData = tempPath(QStringLiteral("chromium"));
    ASSERT_TRUE(cExport->Chromium(what, userData));
    // No Bookmarks file appears beside "Default"; the export went into the profile.
    EXPECT_FALSE(QFileInfo::exists(userData + QStringLiteral("/Bookmarks")));
    EXPECT_TRUE(bookmarksOf(parse(readAll(profile + QStringLiteral("/Bookmarks"))))
                    .contains(QStringLiteral("https://example.com/1")));
    const long back = folder(1, QStringLiteral("Zurück"));
    // Import also accepts the user data folder and reads Default's file.
    ASSERT_TRUE(cImport->Chromium(userData, back, false));
    EXPECT_TRUE(tree(back).contains(QStringLiteral("Eins <https://example.com/1>"))) << tree(back).toStdString();
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(u'\n').toStdString();

    // Named by its user data folder, a running browser still refuses the export.
    ASSERT_TRUE(QFile::link(QStringLiteral("%1-%2").arg(QSysInfo::machineHostName()).arg(::getpid()),
                            userData + QStringLiteral("/SingletonLock")));
    // SingletonLock is a symbolic link naming this host and this test process's id, so the lock
    // points at a live process. The export must refuse, show one prompt and leave the file as it
    // was.
    const QByteArray written = readAll(profile + QStringLiteral("/Bookmarks"));
    EXPECT_FALSE(cExport->Chromium(what, userData));
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts().first().contains(QStringLiteral("Bitte beenden Sie ihn")));
    EXPECT_EQ(readAll(profile + QStringLiteral("/Bookmarks")), written);

    // Without "Default" there is no telling which profile is meant.
    const QString other = tempPath(QStringLiteral("chrome"));
    // Two profiles, neither called Default, and a Crashpad folder without Preferences; the prompt
    // must name only the two profiles.
    ASSERT_TRUE(writeAll(other + QStringLiteral("/Local State"), "{}"));
    ASSERT_TRUE(writeAll(other + QStringLiteral("/Profile 1/Preferences"), "{}"));
    ASSERT_TRUE(writeAll(other + QStringLiteral("/Profile 2/Preferences"), "{}"));
    ASSERT_TRUE(writeAll(other + QStringLiteral("/Profile 2/Bookmarks"), readAll(fixture(kRealProfile))));
    QDir().mkpath(other + QStringLiteral("/Crashpad"));
    // The listing and Profile 2's bytes are taken before both attempts, to prove neither direction
    // creates or changes a file.
    const QStringList filesBefore = QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QByteArray profile2 = readAll(other + QStringLiteral("/Profile 2/Bookmarks"));
    const QString storeBefore = dump();
    // Export and import must both refuse the ambiguous folder with exactly one prompt.
    for (const bool blnExport : {true, false}) {
        SCOPED_TRACE(blnExport ? "export" : "import");
        prompts().clear();
        EXPECT_FALSE(blnExport ? cExport->Chromium(what, other) : cImport->Chromium(other, back, false));
        ASSERT_EQ(prompts().texts().size(), 1);
        const QString text = prompts().texts().first();
        EXPECT_TRUE(text.contains(QStringLiteral("\"Profile 1\", \"Profile 2\""))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Crashpad"))) << text.toStdString();
        EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
        EXPECT_EQ(readAll(other + QStringLiteral("/Profile 2/Bookmarks")), profile2);
    }
    // The refused import added nothing to the store.
    EXPECT_EQ(dump(), storeBefore);
}

TEST_F(ChromiumExportTest, BackupsAreNeverOverwrittenAndTheNewestFiveStay) {
    const QString profile = makeProfile(QStringLiteral("p"), readAll(fixture(kRealProfile)));
    const QString file = profile + QStringLiteral("/Bookmarks");
    const QByteArray original = readAll(file);
    // What an older version kept: its only copy, left alone.
    ASSERT_TRUE(writeAll(file + QStringLiteral(".linkhort-backup"), "die einzige alte Kopie"));
    // Six dated backups, 20200101-120000 to 20200601-120000. month*100+1, padded to three digits,
    // gives 101 for January and 601 for June after the literal "20200".
    for (int month = 1; month <= 6; ++month)
        ASSERT_TRUE(writeAll(
            file + QStringLiteral(".linkhort-backup-20200%1-120000").arg(month * 100 + 1, 3, 10, QLatin1Char('0')),
            "alt"));
    // Backups of this second and the next ones exist already: the export's own goes beside them.
    const QDateTime now = QDateTime::currentDateTime();
    // Backups named for this second and the next two already exist, so the export's own backup
    // must take another name rather than overwrite one of them.
    QStringList sameSecond;
    for (int s = 0; s < 3; ++s) {
        sameSecond << file + QStringLiteral(".linkhort-backup-") +
                          now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        ASSERT_TRUE(writeAll(sameSecond.last(), "gleiche Sekunde"));
    }
    const long what = folder(1, QStringLiteral("Export"));
    bookmark(what, QStringLiteral("Eins"), QStringLiteral("https://example.com/1"));

    ASSERT_TRUE(cExport->Chromium(what, profile));
    // The undated backup lies outside the dated pattern and is neither pruned nor overwritten.
    EXPECT_EQ(readAll(file + QStringLiteral(".linkhort-backup")), QByteArray("die einzige alte Kopie"));
    for (const QString& b : sameSecond)
        EXPECT_EQ(readAll(b), QByteArray("gleiche Sekunde")) << b.toStdString();
    QStringList backups = backupsIn(profile);
    // After the export ten dated backups exist: six old, three same-second, one new. The newest
    // five stay: the three same-second ones, the new one and 20200601.
    ASSERT_EQ(backups.size(), 5) << backups.join(u' ').toStdString();
    int copies = 0;
    for (const QString& b : backups)
        copies += readAll(profile + u'/' + b) == original;
    // Only the backup made by this export holds the original.
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(backups.contains(QStringLiteral("Bookmarks.linkhort-backup-20200601-120000")));
    EXPECT_FALSE(backups.contains(QStringLiteral("Bookmarks.linkhort-backup-20200501-120000")));

    // Exported again without a change: the file stays as it is and no backup is made.
    const QByteArray written = readAll(file);
    // With nothing changed, neither the file nor the list of backups may change.
    ASSERT_TRUE(cExport->Chromium(what, profile));
    EXPECT_EQ(readAll(file), written);
    EXPECT_EQ(backupsIn(profile), backups);
}

TEST_F(ChromiumExportTest, FullDiskKeepsTheOldFileAndSaysSo) {
    const long big = folder(1, QStringLiteral("Viel"));
    // One transaction around the 400 inserts.
    auto trans = db()->BeginTrans();
    // 400 URLs each carrying 300 'x' come to more than 120,000 bytes of URL text alone. Together
    // with names and JSON, the new file cannot fit on the 128k medium.
    for (int i = 0; i < 400; ++i)
        bookmark(big, QStringLiteral("Eintrag %1").arg(i),
                 QStringLiteral("https://example.com/%1/").arg(i) + QString(300, u'x'));
    trans->Commit();
    const struct {
        const char* name;
        bool blnFill; // the medium is full before the export starts: not even the backup fits
    } rows[] = {{"no room for the new file", false}, {"no room for the backup", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts().clear();
        const QString where = tempPath(QString::fromLatin1(row.name).replace(u' ', u'-'));
        // A 128k file system mounted at where; without root it cannot be mounted and the test is
        // skipped.
        SmallMount medium(where, "128k");
        if (!medium.ok())
            GTEST_SKIP() << "needs root to mount a small file system";
        const QString profile = where + QStringLiteral("/Default");
        ASSERT_TRUE(writeAll(profile + QStringLiteral("/Bookmarks"), readAll(fixture(kRealProfile))));
        const QByteArray original = readAll(profile + QStringLiteral("/Bookmarks"));
        if (row.blnFill) {
            QFile filler(where + QStringLiteral("/filler"));
            // Unbuffered, so each 1 KiB write reaches the file system at once and the loop stops
            // at the first short write. The filler lies beside the profile, outside the listing
            // checked below.
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray chunk(1024, 'f');
            while (filler.write(chunk) == chunk.size()) {
            }
        }
        // Either way the export fails with one prompt about the full disk.
        EXPECT_FALSE(cExport->Chromium(big, profile));
        ASSERT_EQ(prompts().texts().size(), 1) << prompts().texts().join(u'\n').toStdString();
        EXPECT_TRUE(prompts().texts().first().contains(QStringLiteral("Datenträger ist voll")))
            << prompts().texts().first().toStdString();
        EXPECT_EQ(readAll(profile + QStringLiteral("/Bookmarks")), original);
        // QDir::Hidden lists dot files too, so neither a backup nor a leftover temporary file may
        // remain in the profile.
        EXPECT_EQ(QDir(profile).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("Bookmarks")});
    }
}

// A small places.sqlite in Firefox's layout with a toolbar, a menu and the other bookmarks.
void writePlaces(const QString& profile) {
    QDir().mkpath(profile);
    auto db = clsDbDatabase::Create(QDir(profile).filePath(QStringLiteral("places.sqlite")));
    // In moz_bookmarks, type 1 is a bookmark whose fk points at a moz_places row, and type 2 is a
    // folder. The roots are ids 1 to 5. The bookmarks sit in the toolbar (3), in a toolbar
    // subfolder (11), in the menu (2) and in unfiled (5).
    for (const char* sql : {
             "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR)",
             "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, "
             "parent INTEGER, position INTEGER, title LONGVARCHAR, dateAdded INTEGER, lastModified INTEGER, "
             "guid TEXT)",
             "INSERT INTO moz_places VALUES (1, 'https://example.com/bar', NULL), "
             "(2, 'https://example.com/tool', NULL), (3, 'https://example.com/menu', NULL), "
             "(4, 'https://example.com/other', NULL)",
             "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 0, 0, 'root________'), "
             "(2, 2, NULL, 1, 0, 'menu', 0, 0, 'menu________'), (3, 2, NULL, 1, 1, 'toolbar', 0, 0, 'toolbar_____'), "
             "(4, 2, NULL, 1, 2, 'tags', 0, 0, 'tags________'), (5, 2, NULL, 1, 3, 'unfiled', 0, 0, 'unfiled_____'), "
             "(10, 1, 1, 3, 0, 'In der Leiste', 0, 0, 'g10'), (11, 2, NULL, 3, 1, 'Werkzeuge', 0, 0, 'g11'), "
             "(12, 1, 2, 11, 0, 'Werkzeug', 0, 0, 'g12'), (13, 1, 3, 2, 0, 'Im Menü', 0, 0, 'g13'), "
             "(14, 1, 4, 5, 0, 'Sonstiges', 0, 0, 'g14')",
         })
        db->Execute(QString::fromUtf8(sql));
}

TEST_F(ChromiumExportTest, FirefoxToolbarStaysOnTheBookmarkBar) {
    const QString firefox = tempPath(QStringLiteral("firefox"));
    writePlaces(firefox);
    const long ff = folder(1, QStringLiteral("Firefox"));
    // Firefox's toolbar arrives as its own folder, the one the Chromium export must map to the
    // bar.
    ASSERT_TRUE(cImport->Firefox(firefox, ff, false));
    ASSERT_TRUE(tree(ff).contains(QStringLiteral("[Lesezeichen-Symbolleiste]"))) << tree(ff).toStdString();

    const QString profile = makeProfile(QStringLiteral("frisch"), QByteArray());
    // A profile without a Bookmarks file, so the export writes a new one.
    ASSERT_TRUE(cExport->Chromium(ff, profile));
    const auto nodes = bookmarksOf(parse(readAll(profile + QStringLiteral("/Bookmarks"))));
    // Toolbar contents go to the bar, and nested folders keep their names; menu and unfiled both
    // end up in "other".
    EXPECT_EQ(nodes.value(QStringLiteral("https://example.com/bar")).path, QStringLiteral("bookmark_bar"));
    EXPECT_EQ(nodes.value(QStringLiteral("https://example.com/tool")).path, QStringLiteral("bookmark_bar/Werkzeuge"));
    EXPECT_EQ(nodes.value(QStringLiteral("https://example.com/menu")).path, QStringLiteral("other"));
    EXPECT_EQ(nodes.value(QStringLiteral("https://example.com/other")).path, QStringLiteral("other"));

    const long back = folder(1, QStringLiteral("Zurück"));
    // Importing back shows Chromium's two roots as folders with the same placement.
    ASSERT_TRUE(cImport->Chromium(profile, back, false));
    EXPECT_EQ(tree(back), QStringLiteral("[Lesezeichenleiste]\n"
                                         "  [Werkzeuge]\n"
                                         "    Werkzeug <https://example.com/tool>\n"
                                         "  In der Leiste <https://example.com/bar>\n"
                                         "[Weitere Lesezeichen]\n"
                                         "  Im Menü <https://example.com/menu>\n"
                                         "  Sonstiges <https://example.com/other>\n"));
}

} // namespace
