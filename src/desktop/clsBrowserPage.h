#pragma once
// Where the page a running browser shows can be read on this platform. Firefox-family browsers
// keep their open windows in the profile's session file (a "mozLz40" LZ4 block of JSON), which
// they rewrite every few seconds; Chromium-family browsers tell it only through their remote
// debugging endpoint, and only when they were started with one. Nothing here starts a browser.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct BrowserPage {
    QString strURL;
    QString strTitle;
};

enum class BrowserFamily { Unknown, Firefox, Chromium };

// The family by the program's file name, its resolved link, or what its launcher script runs.
BrowserFamily FamilyOfProgram(const QString& strProgram);

// The programs a launcher script starts with "exec": absolute paths (simple $NAME variables of
// the script filled in) and names found on the PATH, each as its canonical path. Empty for a
// file that is not a script.
QStringList LauncherTargets(const QString& strScript);

// The JSON inside a "mozLz40" file; ok is false for another format or a damaged block.
QByteArray DecodeMozLz4(const QByteArray& data, bool* ok);
// The current entry of the selected tab of the last focused window, empty when there is none.
BrowserPage PageOfFirefoxSession(const QByteArray& json);
BrowserPage ReadFirefoxSessionFile(const QString& strPath);
// The profile folder a Firefox profile directory (~/.mozilla/firefox) starts with: the one its
// installation uses, else the one marked default, else the first; "" when there is none.
QString FirefoxDefaultProfile(const QString& strFirefoxDir);
// The session file of a running browser's profile.
QString FirefoxSessionFile(const QString& strProfileDir);
// The profile a browser process was started with ("--profile DIR", "-profile DIR"), "" when none.
QString ProfileOfCommandLine(const QStringList& args);

// The first page of a debugging endpoint's target list (the most recently active one).
BrowserPage PageOfChromiumTargets(const QByteArray& json);
// The port of "--remote-debugging-port=N", 0 when the browser has none.
int DebugPortOfCommandLine(const QStringList& args);
BrowserPage ReadChromiumDebugPage(int port);

// The reply the window-information request gives: the address and the title, each in double
// quotes, separated by a comma; "" when there is no address.
QString WindowInfoReply(const BrowserPage& page);
