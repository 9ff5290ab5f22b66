// On a first start the three browser slots name the browsers of this machine; a slot the user
// has set, even to nothing, keeps what he set. The browsers are found on the PATH, here one of
// fake programs in the test's folder.

#include "LkhTest.h"

#include "core/clsSettings.h"
#include "core/modBrowserDefaults.h"
#include "core/modSettingsStore.h"

#include <QDir>
#include <QFile>

namespace {
class PathOf {
public:
    explicit PathOf(const QString& dir) : m_old(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(dir)); }
    ~PathOf() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};
} // namespace

class BrowserDefaultsTest : public LkhTest {
protected:
    // A folder with these programs; "-" before a name leaves it without the right to run.
    QString programs(const QString& name, const QStringList& names) {
        const QString dir = tempPath(name);
        QDir().mkpath(dir);
        for (QString n : names) {
            const bool runnable = !n.startsWith(QLatin1Char('-'));
            if (!runnable)
                n.remove(0, 1);
            QFile f(QDir(dir).filePath(n));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            f.setPermissions(runnable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      : QFile::ReadOwner | QFile::WriteOwner);
        }
        return dir;
    }
};

TEST_F(BrowserDefaultsTest, FindsFirefoxChromiumAndOneMore) {
    struct Row {
        const char* name;
        QStringList installed;
        QStringList slots;
    };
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
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString dir = programs(QStringLiteral("bin%1").arg(++n), r.installed);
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
    ClearAllSettings();
    clsSettings fresh;
    fresh.LoadSettings(false);
    EXPECT_EQ(fresh.strInstallierteInternetExplorer(), QDir(dir).filePath(QStringLiteral("firefox-esr")));
    EXPECT_EQ(fresh.strInstallierteNetscape(), QDir(dir).filePath(QStringLiteral("chromium")));
    EXPECT_EQ(fresh.strInstallierteOpera(), QDir(dir).filePath(QStringLiteral("epiphany")));
    // Until they are saved the slots are found again at every start; once saved they stay.
    fresh.SaveSettings();
    {
        PathOf none(tempPath(QStringLiteral("leer")));
        clsSettings again;
        again.LoadSettings(false);
        EXPECT_EQ(again.strInstallierteNetscape(), QDir(dir).filePath(QStringLiteral("chromium")));
    }

    ClearAllSettings();
    SaveSetting(QStringLiteral("settings"), QStringLiteral("LocNetscape"), QString());
    SaveSetting(QStringLiteral("settings"), QStringLiteral("LocOpera"), QStringLiteral("/opt/eigener/browser"));
    clsSettings set;
    set.LoadSettings(false);
    EXPECT_EQ(set.strInstallierteInternetExplorer(), QDir(dir).filePath(QStringLiteral("firefox-esr")));
    EXPECT_EQ(set.strInstallierteNetscape(), QString());
    EXPECT_EQ(set.strInstallierteOpera(), QStringLiteral("/opt/eigener/browser"));
}
