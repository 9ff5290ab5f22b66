/*
 * Locates browser bookmark data below a home folder and converts browser timestamps to the store's
 * date text. Firefox and Chromium-family folders are probed in fixed order, and the first hit
 * wins. ChromiumBookmarksFile maps any path a user gives to the one Bookmarks file to use.
 * ChromiumProfileInUse reads the POSIX SingletonLock symlink and probes its process. The date
 * helpers shift Chromium's 1601-based microseconds onto the Unix epoch and hand whole seconds to
 * UnixToDbDate.
 */
#include "exchange/modBrowserProfiles.h"

#include "desktop/clsBrowserPage.h"
#include "exchange/modExchangeDates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {
// Microseconds between 1601-01-01 and 1970-01-01.
constexpr qint64 kChromiumEpochOffset = 11644473600LL * 1000000LL;

// An empty argument means the current user's home; any other value replaces it.
QString homeOr(const QString& strHome) {
    return strHome.isEmpty() ? QDir::homePath() : strHome;
}

// Example: us = -1 gives -((1 + 999999) / 1000000) = -1 second, where plain division would give 0;
// -1500000 gives -2.
QString storeDateFromUnixMicroseconds(qint64 us) {
    if (us == 0)
        return QString();
    // Floor division: dates before 1970 are negative.
    return UnixToDbDate(us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000));
}
} // namespace

bool IsToolbarFolderName(const QString& strTitle) {
    static const QStringList names{QStringLiteral("Lesezeichen-Symbolleiste"),
                                   QStringLiteral("Lesezeichenleiste"),
                                   QStringLiteral("Bookmarks Toolbar"),
                                   QStringLiteral("Bookmarks bar"),
                                   QStringLiteral("Bookmark bar"),
                                   QStringLiteral("Personal Toolbar Folder")};
    // Surrounding spaces and case are ignored, so " bookmarks BAR " matches.
    const QString title = strTitle.trimmed();
    for (const QString& name : names)
        if (title.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList FirefoxProfileRoots(const QString& strHome) {
    const QDir home(homeOr(strHome));
    return {home.filePath(QStringLiteral(".mozilla/firefox")),
            home.filePath(QStringLiteral(".config/mozilla/firefox")),
            home.filePath(QStringLiteral(".mozilla/firefox-esr")),
            home.filePath(QStringLiteral(".var/app/org.mozilla.firefox/.mozilla/firefox")),
            home.filePath(QStringLiteral(".var/app/org.mozilla.firefox/config/mozilla/firefox")),
            home.filePath(QStringLiteral("snap/firefox/common/.mozilla/firefox"))};
}

QString FirefoxDefaultProfileFolder(const QString& strHome) {
    for (const QString& root : FirefoxProfileRoots(strHome)) {
        const QString found = FirefoxDefaultProfile(root);
        // A root counts only when its default profile exists as a folder; the result is cleaned
        // and absolute.
        if (!found.isEmpty() && QFileInfo(found).isDir())
            return QDir::cleanPath(QFileInfo(found).absoluteFilePath());
    }
    return QString();
}

QString ChromiumDefaultProfile(const QString& strHome) {
    const QDir home(homeOr(strHome));
    for (const char* name :
         {".config/chromium", ".config/google-chrome", ".config/BraveSoftware/Brave-Browser", ".config/microsoft-edge",
          ".config/vivaldi", ".var/app/org.chromium.Chromium/config/chromium", "snap/chromium/common/chromium"}) {
        // The profile path is returned as built, not cleaned, for the first candidate whose
        // "Default" folder exists.
        const QString profile = home.filePath(QLatin1String(name) + QStringLiteral("/Default"));
        if (QFileInfo(profile).isDir())
            return profile;
    }
    return QString();
}

QString ChromiumBookmarksFile(const QString& strPath, QString* strProblem) {
    const QFileInfo info(strPath);
    // Cases: an existing file is returned as is. A missing path ending in "Bookmarks" is returned
    // as given, and any other missing path gets "/Bookmarks" appended.
    if (info.exists() && !info.isDir())
        return strPath;
    if (!info.exists())
        return info.fileName() == QLatin1String("Bookmarks") ? strPath
                                                             : QDir(strPath).filePath(QStringLiteral("Bookmarks"));
    const QDir dir(strPath);
    // A profile has its Preferences; the user data folder has Local State and the profiles. A
    // Bookmarks file beside them is one the browser never reads (an older export put it there).
    const bool profile = dir.exists(QStringLiteral("Preferences"));
    // It counts as the user data folder only without its own Preferences and with either "Local
    // State" or a "Default" subfolder; a folder with neither is treated like a profile.
    const bool userData = !profile && (dir.exists(QStringLiteral("Local State")) ||
                                       QFileInfo(dir.filePath(QStringLiteral("Default"))).isDir());
    if (!userData)
        return dir.filePath(QStringLiteral("Bookmarks"));
    if (QFileInfo(dir.filePath(QStringLiteral("Default"))).isDir())
        return dir.filePath(QStringLiteral("Default/Bookmarks"));
    QStringList profiles;
    // Lists, sorted by name and quoted, the subfolders that hold Preferences, for the message.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFileInfo::exists(dir.filePath(sub + QStringLiteral("/Preferences"))))
            profiles << QStringLiteral("\"%1\"").arg(sub);
    if (strProblem) {
        *strProblem = QStringLiteral("Der Ordner \"%1\" ist der Datenordner des Browsers, kein Profilordner, und hat "
                                     "kein Profil \"Default\". ")
                          .arg(QDir::toNativeSeparators(dir.absolutePath()));
        *strProblem += profiles.isEmpty() ? QStringLiteral("Er enthält keinen Profilordner.")
                                          : QStringLiteral("Bitte wählen Sie einen der Profilordner darin: %1.")
                                                .arg(profiles.join(QStringLiteral(", ")));
    }
    return QString();
}

bool ChromiumProfileInUse(const QString& strProfileDir) {
    // The lock lives in the user data folder, the profile's parent; someone may also name the
    // user data folder itself.
    const QDir profile(strProfileDir);
    // Checks the parent's lock first, then one in the folder itself; a candidate that is not a
    // symlink is skipped.
    for (const QString& lock :
         {profile.filePath(QStringLiteral("../SingletonLock")), profile.filePath(QStringLiteral("SingletonLock"))}) {
        const QFileInfo info(QDir::cleanPath(lock));
        if (!info.isSymLink())
            continue;
        // The link's target, which exists nowhere, is "host-pid".
        char buf[512];
        // readlink does not add a terminator; n gives the length, and one byte is kept spare.
        const ssize_t n = ::readlink(QFile::encodeName(info.filePath()).constData(), buf, sizeof buf - 1);
        const QString name = n > 0 ? QString::fromLocal8Bit(buf, n) : QString();
        const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
        bool ok = false;
        // dash > 0 requires a non-empty host part: "box-1234" gives host "box" and pid 1234.
        const long pid = dash > 0 ? name.mid(dash + 1).toLong(&ok) : 0;
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        // An unreadable or malformed target, or another host's lock, counts as in use.
        if (!ok || pid <= 0 || name.left(dash) != QString::fromLocal8Bit(host))
            return true;
        // kill with signal 0 only probes: success, or EPERM for another user's process, means the
        // process lives. Any other error marks a stale lock, and the next candidate is checked.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            return true;
    }
    return false;
}

QString StoreDateFromPRTime(qint64 us) {
    return storeDateFromUnixMicroseconds(us);
}

// 0 must be caught before the shift, or it would turn into a valid date in 1601.
QString StoreDateFromChromiumTime(qint64 us) {
    return us == 0 ? QString() : storeDateFromUnixMicroseconds(us - kChromiumEpochOffset);
}

qint64 ChromiumTimeFromDate(const QDateTime& dt) {
    // Milliseconds times 1000 give microseconds, then the 1601 offset is added; 1970-01-01 UTC
    // gives 11644473600000000. An invalid date gives 0, the "no date" value.
    return dt.isValid() ? dt.toMSecsSinceEpoch() * 1000 + kChromiumEpochOffset : 0;
}
