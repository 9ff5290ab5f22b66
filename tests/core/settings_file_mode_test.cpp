// The settings file holds the SMTP password whenever no keyring takes it: only its owner may read
// it, however it came to be written and whatever the umask.

#include "LkhTest.h"

#include "core/clsMailPassword.h"
#include "core/modSettingsStore.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {
mode_t FileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

// Sets the umask for one scope.
struct ScopedUmask {
    explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old); }
    mode_t old;
};
} // namespace

using SettingsFileModeTest = LkhTest;

TEST_F(SettingsFileModeTest, WrittenFileIsOwnerOnly) {
    const QString path = SettingsFilePath();
    struct Row {
        const char* name;
        bool removeFirst; // a first start: no file yet
        mode_t umask;
    };
    for (const Row& row : {Row{"new file, usual umask", true, 022}, Row{"new file, umask 0", true, 0},
                           Row{"rewrite of the file", false, 0}}) {
        SCOPED_TRACE(row.name);
        if (row.removeFirst) {
            ASSERT_TRUE(QFile::remove(path));
        }
        ScopedUmask mask(row.umask);
        clsMailPassword::Save(QStringLiteral("Geheim-1"));
        SaveSetting(QStringLiteral("settings"), QStringLiteral("MailSMTPAuthUser"), QLatin1String(row.name));
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(FileMode(path), mode_t(0600));
        EXPECT_EQ(GetSetting(QStringLiteral("settings"), QStringLiteral("MailSMTPAuthUser")), QLatin1String(row.name));
    }
}

TEST_F(SettingsFileModeTest, FileOfAnOlderVersionIsTightenedAtStart) {
    const QString path = SettingsFilePath();
    clsMailPassword::Save(QStringLiteral("Geheim-2"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    // A run that only reads the settings is enough.
    const CliResult r = RunLkh({QStringLiteral("default-store")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(FileMode(path), mode_t(0600));
    EXPECT_EQ(clsMailPassword::Load(), QStringLiteral("Geheim-2"));
}
