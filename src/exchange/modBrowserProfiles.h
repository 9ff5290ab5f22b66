#pragma once
// Where the browsers of this machine keep their bookmarks, and the clocks their files count in.

#include <QDateTime>
#include <QString>
#include <QStringList>

// The folders that may hold a Firefox profiles.ini below home: the classic one (ESR shares it),
// the XDG one of newer versions, and the Flatpak and Snap sandboxes.
QStringList FirefoxProfileRoots(const QString& strHome);
// The default profile (as profiles.ini names it) of the first of these folders that has one
// on disk; empty when Firefox was never used here.
QString FirefoxDefaultProfileFolder(const QString& strHome = QString());

// The profile folder "Default" of the first Chromium-family user data folder found (Chromium
// first); empty when there is none.
QString ChromiumDefaultProfile(const QString& strHome = QString());
// The Bookmarks file a path names: the file itself, the file of a profile folder, or, for the
// browser's user data folder (the one holding "Local State" and the profiles), the file of its
// "Default" profile; a file the browser would never read is not written beside its profiles.
// Empty, with a German sentence in strProblem, for a user data folder without "Default": the
// sentence names the profile folders it holds.
QString ChromiumBookmarksFile(const QString& strPath, QString* strProblem = nullptr);
// True while a browser runs on the user data folder that holds this profile (its SingletonLock
// names a live process of this machine). A lock of another machine counts as running: its
// process cannot be checked from here.
bool ChromiumProfileInUse(const QString& strProfileDir);

// The names a browser's toolbar folder goes by: the ones the profile imports give it
// ("Lesezeichen-Symbolleiste" for Firefox, "Lesezeichenleiste" for Chromium) and the browsers'
// own English and German ones. A top-level folder of such a name is the toolbar in every format
// that has one (Chromium's bookmark bar, the Netscape file's PERSONAL_TOOLBAR_FOLDER).
bool IsToolbarFolderName(const QString& strTitle);
constexpr const char* kFirefoxToolbarName = "Lesezeichen-Symbolleiste";

// Firefox counts microseconds since 1970 (UTC), Chromium microseconds since 1601 (UTC). 0 and
// values without a four-digit year are no date. The texts are the store's local date texts,
// made without a QDateTime each (its local time reads the zone file on every conversion).
QString StoreDateFromPRTime(qint64 us);
QString StoreDateFromChromiumTime(qint64 us);
qint64 ChromiumTimeFromDate(const QDateTime& dt);
