#pragma once
// A small FTP client for fetching a store file from a server, sending it back and browsing
// folders, on libcurl. Every call blocks its caller while it lets the program's events run (one
// local event loop per call); underneath, each call is one libcurl transfer on the client's own
// multi handle, which keeps the connection, so that calls in a row go over one login. Commands
// and replies go to the log (LogLine) as they pass.
//
// Paths. A path that begins with "/" is absolute on the server; any other path is relative to
// the login folder (the folder the server puts the user in after the login, as its PWD reply
// names it), and "" is the login folder itself. The current folder (SetCurDir, CurDir) only
// serves the folder browser: CurDir() is always absolute, Dir() lists it, and SetCurDir takes an
// absolute path or one relative to the current folder. Every other call takes its path as
// described above, independent of the current folder.
//
// Addresses follow the same rule (RFC 1738): "ftp://host/dir/file" names dir/file relative to
// the login folder, "ftp://host/%2Fsrv/file" the absolute /srv/file. FtpAddress::strRemoteFile
// holds the path in the client's form ("dir/file" or "/srv/file"), and FtpAddressText writes
// it back the same way, so an address built from a path the folder browser showed (absolute,
// from PWD) reaches that very file again.

#include "net/modCurlTrust.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class clsCurlMulti;
class clsCurlTransfer;

enum class FtpErrorKind { None, Login, Connection, ConnectionLost, RemoteMissing, RemoteDiskFull,
                          Limit, Certificate, TlsRefused, Cancelled, Other };

class FtpClient : public QObject {
    Q_OBJECT
public:
    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    QString strServer;
    QString strUser;
    QString strPassword;
    int intPort = 0;
    // German text of the last failure, with the server's reply (or libcurl's text) in
    // parentheses; "" after a call that succeeded.
    QString strLastError;
    bool blnConnected = false;
    // 1 = ASCII ("TYPE A"), any other value binary ("TYPE I").
    int Transfer = 0;
    // Seconds for building a connection and for waiting for a reply.
    int intTimeout = 20;
    // True while the session runs over TLS (the server accepted AUTH TLS).
    bool blnEncrypted() const { return m_tls; }

    // Which certificates an encrypted session trusts.
    CurlTrust trust = CurrentCurlTrust();
    // Whether the session may go on unencrypted when the server refuses AUTH TLS (setting
    // FTPAllowUnencrypted, section settings, default true).
    bool blnAllowPlain = true;
    // A download without a size announced by the server fails beyond this (setting
    // FTPMaxDownloadMB, default 1024, times 1 MiB).
    qint64 lngMaxDownloadBytes = qint64(1024) * 1024 * 1024;
    // A folder listing fails beyond these.
    qint64 lngMaxListingBytes = 10 * 1000 * 1000;
    int intMaxListingEntries = 100000;
    // A transfer below 1 byte/s this long fails.
    int intLowSpeedSeconds = 20;

    // The kind of the failure behind strLastError.
    FtpErrorKind LastErrorKind() const { return m_errorKind; }
    // blnPresent after the server's certificate was refused.
    CurlTrustProblem LastTrustProblem() const { return m_trustProblem; }

    // Logs in (and reads the login folder); the connection stays for the calls that follow.
    bool Connect();
    // Says goodbye (QUIT) and closes the connection.
    void Disconnect();
    // Ends the running call at once and closes all connections without QUIT.
    void Cancel();
    bool blnCancel() const { return m_cancel; }

    // The current folder (absolute; the login folder after Connect).
    QString CurDir();
    // Changes the current folder when the server has it; otherwise it stays.
    void SetCurDir(const QString& D);
    bool MkDir(const QString& D);
    bool RmDir(const QString& D);
    bool Rename(const QString& f1, const QString& f2);
    bool Delete(const QString& file);
    bool ChMod(const QString& file, int rights);
    // The raw listing (LIST) of the current folder; "" on failure.
    QString Dir();
    QString GetString(const QString& file);
    // Writes the file to localfile; on failure no localfile is left behind.
    bool GetFile(const QString& file, const QString& localfile);
    // Continues a download where localfile ends.
    bool ReGetFile(const QString& file, const QString& localfile);
    bool PutFile(const QString& localfile, const QString& file);
    // Sends localfile under UploadTempName(file) and renames it over file, so that a transfer
    // that breaks off leaves the server's copy as it was; the temporary file is removed after a
    // failure.
    bool PutFileSafe(const QString& localfile, const QString& file);

    const QStringList& Log() const { return m_log; }

    // The login folder as the server named it after Connect ("" when it did not say).
    QString LoginFolder() const { return m_entryPath; }
    // A path in the form an address names it best: below the login folder relative to it
    // ("/home/anna/x.lkh" -> "x.lkh" for the login folder /home/anna), any other path as it is.
    // Both forms reach the same file; the relative one also gives the shorter address.
    QString AddressPath(const QString& path) const;

    // "< PASS secret" becomes "< PASS ******"; other lines stay as they are.
    static QString MaskLogLine(const QString& line);
    // The temporary name a safe upload of file uses in the same folder.
    static QString UploadTempName(const QString& file);

Q_SIGNALS:
    void Closed();
    void LogLine(const QString& line);
    // Bytes done and in all (0 when unknown), at most about ten times a second.
    void Progress(qint64 done, qint64 total);

private:
    struct Call;
    void AddLog(const QString& line);
    void OnProtocolLine(const QString& line);
    // Runs one transfer to the end in a local event loop; true on success. Sets strLastError
    // and the error kind on failure.
    bool Run(Call& call);
    QString UrlFor(const QString& path, bool blnFolder) const;
    QString Absolute(const QString& path) const;
    void Fail(FtpErrorKind kind, const QString& text);
    // Commands sent after the login (MKD, DELE, …); strPath is named when it is missing.
    bool Quote(const QStringList& commands, const QString& strPath);

    std::unique_ptr<clsCurlMulti> m_multi;
    // TLS sessions shared by all transfers of the client: servers want the data connection to
    // resume the session of the control connection, which an earlier transfer made.
    CURLSH* m_share = nullptr;
    // The size the server announced for the running download; -1 when it said none.
    qint64 m_lngAnnounced = -1;
    clsCurlTransfer* m_current = nullptr;
    QStringList m_log;
    QString m_entryPath;
    QString m_curDir;
    FtpErrorKind m_errorKind = FtpErrorKind::None;
    CurlTrustProblem m_trustProblem;
    bool m_cancel = false;
    bool m_tls = false;
    bool m_active = false;
    // What passed on the control connection during the running call.
    QString m_lastCommand;
    QString m_lastReply;
    QString m_lastFinalReply;
    QString m_lastFinalReplyCommand;
    bool m_authRefused = false;
};

// Where the local copy of a store fetched from a server lives: the per-user data folder.
QString FtpLocalCopyPath();
// The copy made of the previous local copy before a new one replaces it.
QString FtpBackupCopyPath();
// Where a download goes until it has arrived completely.
QString FtpPartialCopyPath();
// Moves a complete download from FtpPartialCopyPath() to FtpLocalCopyPath(), keeping the
// previous copy as FtpBackupCopyPath(). False (and nothing moved) when a step fails.
bool FtpInstallLocalCopy();

// The parts of an address "ftp://[user@]host[:port]/path/file".
struct FtpAddress {
    QString strServer;
    int intPort = 21;
    QString strUser;
    // In the client's form: "dir/file" relative to the login folder for ftp://host/dir/file,
    // "/srv/file" for ftp://host/%2Fsrv/file.
    QString strRemoteFile;
    bool blnHasPassword = false; // the address carried "user:password@"
};
// nullopt unless the text is an ftp address with a host and a file path.
std::optional<FtpAddress> ParseFtpAddress(const QString& text);
// "ftp://" + server, ":" + port unless it is 21, and the remote path in the client's form
// (an absolute path starts with %2F).
QString FtpAddressText(const QString& strServer, int intPort, const QString& strRemoteFile);
