#pragma once
// Asks the product's web host whether a newer version exists. The update file is plain text at
// "/update/update.txt": the page to open, major, minor and revision number, and the version as
// shown, one per line. The host is the setting "UpdateHost" of section "settings"; without it
// no request is made and the check counts as not connected.

#include <QObject>
#include <QString>
#include <functional>

class clsHTTP;

class clsCheckUpdate : public QObject {
    Q_OBJECT
public:
    explicit clsCheckUpdate(QObject* parent = nullptr) : QObject(parent) {}
    ~clsCheckUpdate() override;

    QString strVersion() const { return m_strVersion; }
    QString strUpdateURL() const { return m_strUpdateURL; }
    bool blnNotConnected() const { return m_blnNotConnected; }
    // Why the last check found no update file, for the user: "" when the file came.
    QString strFailure() const { return m_strFailure; }
    // Seconds the request may stay without a sign of life; the whole request may take twice as
    // long, however slowly a server trickles.
    qint64 lngTimeout = 60;
    // The update file is a few lines: anything longer than this is no update file.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // Fetches the update file, letting events run while it waits; true when the file names a
    // newer version than the running program. A wait cancelled (the program quits) gives false
    // with blnCancelled set.
    bool UpdateIsThere();
    bool blnCancelled() const { return m_blnCancelled; }

    // The same without waiting: Done comes once the answer is there; destroying the object
    // ends an open request.
    void Start();
    bool blnUpdate() const { return m_blnUpdate; }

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

Q_SIGNALS:
    void Done();

private:
    void OnFinished();

    clsHTTP* m_http = nullptr;
    bool m_blnUpdate = false;
    bool m_blnCancelled = false;
    QString m_strFailure;
    QString m_strVersion;
    QString m_strUpdateURL;
    QString m_strKey;
    bool m_blnNotConnected = true;
};

// Opens an address in the standard browser; the GUI passes its launcher, tests a recorder.
using UpdateUrlOpener = std::function<void(const QString& strURL)>;

// The check when the main window opens: only with the automatic check on and when
// "iAutoUpdate" days have passed since "LastUpdateCheck"; a version is announced once. It does
// not wait: the request runs on the caller's event loop as a child of owner, so that the owner
// going (the program ending) ends it. Returns the running check, or nullptr when none starts.
clsCheckUpdate* AutoUpdateCheck(const UpdateUrlOpener& openURL, QObject* owner);
// The check of the options dialog's button: announces any newer version every time.
void CheckUpdateNow(const UpdateUrlOpener& openURL);
