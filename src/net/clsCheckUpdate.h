#pragma once
// Asks the product's web host whether a newer version exists. The update file is plain text at
// "/update/update.txt": the page to open, major, minor and revision number, and the version as
// shown, one per line. The host is the setting "UpdateHost" of section "settings"; without it
// no request is made and the check counts as not connected.

#include <QObject>
#include <QString>
#include <functional>

class clsCheckUpdate : public QObject {
    Q_OBJECT
public:
    explicit clsCheckUpdate(QObject* parent = nullptr) : QObject(parent) {}

    QString strVersion() const { return m_strVersion; }
    QString strUpdateURL() const { return m_strUpdateURL; }
    bool blnNotConnected() const { return m_blnNotConnected; }
    // Seconds the request may stay without a sign of life.
    qint64 lngTimeout = 60;

    // Fetches the update file, letting events run while it waits; true when the file names a
    // newer version than the running program.
    bool UpdateIsThere();

    // Reads an update file body; false when it has fewer than five lines.
    bool ParseUpdateFile(const QString& strBody);
    QString strKey() const { return m_strKey; }

    // The three numbers as "000.000.000", so that texts compare like versions.
    static QString VersionKey(long lngMajor, long lngMinor, long lngRevision);
    static QString RunningVersionKey();
    // Where the update file is fetched from; "" when no host is set.
    static QString UpdateFileAddress();
    // Addresses from the update file are opened only when they are http or https.
    static bool IsOpenableAddress(const QString& strURL);

private:
    QString m_strVersion;
    QString m_strUpdateURL;
    QString m_strKey;
    bool m_blnNotConnected = true;
};

// Opens an address in the standard browser; the GUI passes its launcher, tests a recorder.
using UpdateUrlOpener = std::function<void(const QString& strURL)>;

// The check when the main window opens: only with the automatic check on and when
// "iAutoUpdate" days have passed since "LastUpdateCheck"; a version is announced once.
void AutoUpdateCheck(const UpdateUrlOpener& openURL);
// The check of the options dialog's button: announces any newer version every time.
void CheckUpdateNow(const UpdateUrlOpener& openURL);
