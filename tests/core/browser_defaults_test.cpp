// On a first start the three browser slots name the browsers of this machine; a slot the user
// has set, even to nothing, keeps what he set. The browsers are found on the PATH, here one of
// fake programs in the test's folder.

#include "LkhTest.h"

#include "core/clsSettings.h"
#include "core/modBrowserDefaults.h"
#include "core/modSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Sets PATH to one folder for as long as the object lives and puts the earlier value back when it
// dies, so each lookup in the tests sees only the fake programs of that folder; guards can nest,
// as the inner scope in OnlySlotsWithoutAValueTakeThem does.
class PathOf {
public:
    // The old PATH is read in the initializer list, before qputenv overwrites it;
    // QFile::encodeName turns the folder into the 8-bit file-name encoding that the environment
    // holds.
    explicit PathOf(const QString& dir) : m_old(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(dir)); }
    ~PathOf() { qputenv("PATH", m_old); }

private:
    // PATH as it was at construction, restored by the destructor.
    QByteArray m_old;
};

// Points XDG_DATA_HOME and XDG_DATA_DIRS at folders of the test for the time it lives.
class DataDirs {
public:
    // Both old values are saved in the initializer list, before the body overwrites them.
    DataDirs(const QString& home, const QString& dirs)
        : m_home(qgetenv("XDG_DATA_HOME")), m_dirs(qgetenv("XDG_DATA_DIRS")) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dirs));
    }
    ~DataDirs() {
        qputenv("XDG_DATA_HOME", m_home);
        qputenv("XDG_DATA_DIRS", m_dirs);
    }

private:
    // The two variables as they were at construction, written back by the destructor.
    QByteArray m_home, m_dirs;
};

// Writes one desktop entry. The parent folders are made first because QFile::open with WriteOnly
// does not create missing directories; for example ".../applications/sub/falkon.desktop" needs
// "sub" to exist.
void WriteFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on after
    // the failure is recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // There is no explicit close: the QFile destructor flushes and closes the file when f goes out
    // of scope, before anything reads it.
    f.write(text);
}
} // namespace

class BrowserDefaultsTest : public LkhTest {
protected:
    // A folder with these programs; "-" before a name leaves it without the right to run.
    QString programs(const QString& name, const QStringList& names) {
        // A different name for each call keeps the folders of different rows apart.
        const QString dir = tempPath(name);
        QDir().mkpath(dir);
        // n is taken by value so the leading "-" can be cut from the copy without touching the
        // caller's list.
        for (QString n : names) {
            // For example "-firefox" gives a file named "firefox" that has read and write rights
            // but no execute right.
            const bool runnable = !n.startsWith(QLatin1Char('-'));
            if (!runnable)
                n.remove(0, 1);
            QFile f(QDir(dir).filePath(n));
            // EXPECT_TRUE rather than ASSERT_TRUE, because ASSERT cannot be used in a function
            // that returns a value.
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // Only a script header is written; the tests need the file to exist and to carry the
            // execute bit, and never run it.
            f.write("#!/bin/sh\n");
            f.close();
            // Permissions are set after close, and only the owner gets the execute bit.
            f.setPermissions(runnable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      : QFile::ReadOwner | QFile::WriteOwner);
        }
        return dir;
    }
};

TEST_F(BrowserDefaultsTest, FindsFirefoxChromiumAndOneMore) {
    // One case: the programs put in the folder, and the paths FindInstalledBrowsers is expected to
    // return, in order.
    struct Row {
        const char* name;
        QStringList installed;
        QStringList slots;
    };
    // The rows fix the expected rules: at most three results, in an order of kinds and not of the
    // listed files; the plain name wins over its -esr variant; a missing kind lets the others move
    // up; a file without the execute right is skipped; a folder without a known browser gives an
    // empty list.
    const Row rows[] = {
        {"all three kinds", {"vivaldi", "chromium", "firefox", "falkon"}, {"firefox", "chromium", "vivaldi"}},
        {"Firefox ESR only", {"firefox-esr"}, {"firefox-esr"}},
        {"the plain Firefox before the ESR", {"firefox-esr", "firefox"}, {"firefox"}},
        {"no Firefox: the others move up",
         {"chromium-browser", "brave-browser"},
         {"chromium-browser", "brave-browser"}},
        {"a file that may not run is no program", {"-firefox", "chromium"}, {"chromium"}},
        {"no browser", {"ls"}, {}},
    };
    // Counter for the folder names bin1, bin2, ..., so each row starts from a fresh folder.
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString dir = programs(QStringLiteral("bin%1").arg(++n), r.installed);
        // PATH now names only this row's folder; the guard restores it at the end of the
        // iteration.
        PathOf path(dir);
        QStringList want;
        for (const QString& s : r.slots)
            want << QDir(dir).filePath(s);
        EXPECT_EQ(FindInstalledBrowsers(), want);
    }
}

TEST_F(BrowserDefaultsTest, OnlySlotsWithoutAValueTakeThem) {
    const QString dir = programs(QStringLiteral("bin"), {"firefox-esr", "chromium", "epiphany"});
    PathOf path(dir);
    // Removes every stored setting, so the load that follows is a first start with no slot set.
    ClearAllSettings();
    clsSettings fresh;
    fresh.LoadSettings(false);
    EXPECT_EQ(fresh.strInstallierteInternetExplorer(), QDir(dir).filePath(QStringLiteral("firefox-esr")));
    EXPECT_EQ(fresh.strInstallierteNetscape(), QDir(dir).filePath(QStringLiteral("chromium")));
    EXPECT_EQ(fresh.strInstallierteOpera(), QDir(dir).filePath(QStringLiteral("epiphany")));
    // Until they are saved the slots are found again at every start; once saved they stay.
    fresh.SaveSettings();
    {
        // PATH now names a folder that holds no programs, so a search would find nothing; the slot
        // must still come back, which shows the value came from the saved settings.
        PathOf none(tempPath(QStringLiteral("leer")));
        clsSettings again;
        again.LoadSettings(false);
        EXPECT_EQ(again.strInstallierteNetscape(), QDir(dir).filePath(QStringLiteral("chromium")));
    }

    // Second case: start from nothing again, but store two slots by hand, one of them as an empty
    // string, to show that a stored empty value counts as set.
    ClearAllSettings();
    SaveSetting(QStringLiteral("settings"), QStringLiteral("LocNetscape"), QString());
    SaveSetting(QStringLiteral("settings"), QStringLiteral("LocOpera"), QStringLiteral("/opt/eigener/browser"));
    clsSettings set;
    set.LoadSettings(false);
    // The slot that was not stored is still filled by the search.
    EXPECT_EQ(set.strInstallierteInternetExplorer(), QDir(dir).filePath(QStringLiteral("firefox-esr")));
    // The empty string stored under "LocNetscape" stays empty although a program for that slot is
    // on the PATH.
    EXPECT_EQ(set.strInstallierteNetscape(), QString());
    EXPECT_EQ(set.strInstallierteOpera(), QStringLiteral("/opt/eigener/browser"));
}

// A slot is named by the desktop entry of the program it holds, as the desktop's own menu names
// it; the entries are files in the test's own data folders.
TEST_F(BrowserDefaultsTest, SlotsAreNamedByTheDesktopEntryOfTheirProgram) {
    struct Entry {
        const char* where; // "home" or "share", and the file's name below applications/
        const char* file;
        const char* text; // %BIN% stands for the test's program folder
    };
    struct Row {
        const char* name;
        QList<Entry> entries;
        const char* program; // below %BIN%; "" for an empty slot
        const char* want;
    };
    const Row rows[] = {
        {"Exec names the program's path",
         {{"share", "firefox-esr.desktop",
           "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=%BIN%/firefox-esr %u\n"}},
         "firefox-esr",
         "Firefox ESR"},
        {"the German name where there is one",
         {{"share", "chromium.desktop",
           "[Desktop Entry]\nName=Chromium Web Browser\nName[de]=Chromium-Webbrowser\nName[fr]=Navigateur\n"
           "Type=Application\nExec=%BIN%/chromium %U\n"}},
         "chromium",
         "Chromium-Webbrowser"},
        {"the slot holds a link to the program the entry starts",
         {{"share", "real.desktop", "[Desktop Entry]\nType=Application\nName=Echter Browser\nExec=%BIN%/real %u\n"}},
         "link-to-real",
         "Echter Browser"},
        {"Exec names the program without a path",
         {{"share", "sub/falkon.desktop", "[Desktop Entry]\nType=Application\nName=Falkon\nExec=falkon %u\n"}},
         "falkon",
         "Falkon"},
        {"quotes and an env prefix",
         {{"share", "q.desktop",
           "[Desktop Entry]\nType=Application\nName=Mit Leerzeichen\nExec=env A=1 B=2 \"%BIN%/mit leer\" %u\n"}},
         "mit leer",
         "Mit Leerzeichen"},
        {"the user's own entry hides the system's one of the same file name",
         {{"home", "b.desktop", "[Desktop Entry]\nType=Application\nName=Eigener Name\nExec=%BIN%/chromium\n"},
          {"share", "b.desktop", "[Desktop Entry]\nType=Application\nName=System-Name\nExec=%BIN%/chromium\n"}},
         "chromium",
         "Eigener Name"},
        {"a hidden entry counts as deleted",
         {{"share", "h.desktop", "[Desktop Entry]\nType=Application\nName=Weg\nHidden=true\nExec=%BIN%/falkon\n"}},
         "falkon",
         "falkon"},
        {"an action's Exec is not the entry's",
         {{"share", "a.desktop",
           "[Desktop Entry]\nType=Application\nName=Anderes\nExec=%BIN%/real\n\n[Desktop Action new]\n"
           "Name=Neues Fenster\nExec=%BIN%/firefox-esr --new-window\n"}},
         "firefox-esr",
         "firefox-esr"},
        {"no entry: the program file's name", {}, "firefox-esr", "firefox-esr"},
        {"an empty slot is numbered", {}, "", "Browser 2"},
    };
    const QString bin = programs(QStringLiteral("bin"), {"firefox-esr", "chromium", "real", "falkon", "mit leer"});
    // The link lets a row put "link-to-real" in the slot while the entry's Exec names "real"; the
    // expected name requires the link to be resolved before the match.
    ASSERT_TRUE(
        QFile::link(QDir(bin).filePath(QStringLiteral("real")), QDir(bin).filePath(QStringLiteral("link-to-real"))));
    // PATH is this folder for every row, so an Exec without a path, such as "falkon %u", resolves
    // to a program here.
    PathOf path(bin);
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets its own home and share folders (home1/share1, home2/share2, ...), so
        // entries written for earlier rows cannot match.
        const QString home = tempPath(QStringLiteral("home%1").arg(++n));
        const QString share = tempPath(QStringLiteral("share%1").arg(n));
        for (const Entry& e : r.entries) {
            const QString root = QLatin1String(e.where) == QLatin1String("home") ? home : share;
            QByteArray text(e.text);
            // The placeholder becomes the folder path in file-name encoding, the same bytes the
            // slot's path has.
            text.replace("%BIN%", QFile::encodeName(bin));
            WriteFile(root + QStringLiteral("/applications/") + QLatin1String(e.file), text);
        }
        // XDG_DATA_DIRS lists an empty folder first and the row's share second, so the lookup must
        // go past the first colon-separated entry; XDG_DATA_HOME is the home folder, whose entry
        // the "user's own entry" row expects to win.
        DataDirs dirs(home, tempPath(QStringLiteral("leer")) + QLatin1Char(':') + share);
        // An empty program string stands for an empty slot; otherwise the slot holds the full path
        // inside bin.
        const QString program = *r.program ? QDir(bin).filePath(QString::fromUtf8(r.program)) : QString();
        // Slot number 2 is passed; the last row shows that number in the fallback name "Browser
        // 2".
        EXPECT_EQ(BrowserSlotName(2, program), QString::fromUtf8(r.want));
    }
}
