#pragma once
// A small FTP client for fetching a store file from a server, sending it back and browsing
// folders. Every call blocks its caller while it lets the program's events run, so that the
// sockets keep working; every step goes to the log (LogLine). Replies are awaited at most
// intTimeout seconds, and a transfer ends with a failure when no data moved for that long.
// The data connection always goes to the address the control connection is connected to.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CSocket;

struct FtpReply {
    int code = 0;
    QString text; // the text of the counting line from its fifth character on
};

// Groups the lines of the control connection into replies: a line "NNN-" starts a multi-line
// reply that only the line "NNN " ends; other lines count when they are "NNN" or "NNN text"
// with a code of 100 or more.
class FtpReplyReader {
public:
    std::optional<FtpReply> Feed(const QString& line);
    void Reset() { m_multi = 0; }
    bool InMultiLine() const { return m_multi != 0; }

private:
    int m_multi = 0;
};

class FtpClient : public QObject {
    Q_OBJECT
public:
    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    QString strServer;
    QString strUser;
    QString strPassword;
    int intPort = 0;
    QString strLastError;
    bool blnConnected = false;
    // 1 = ASCII ("TYPE A"), any other value binary ("TYPE I").
    int Transfer = 0;
    // Seconds for a connection, a reply, and for a transfer without any data moving.
    int intTimeout = 20;
    // True while the session runs over TLS (the server offered AUTH TLS).
    bool blnEncrypted() const { return m_tls; }

    bool Connect();
    void Disconnect();
    // Ends every wait at once and closes all connections without QUIT.
    void Cancel();
    bool blnCancel() const { return m_cancel; }

    QString CurDir();
    void SetCurDir(const QString& D);
    bool MkDir(const QString& D);
    bool RmDir(const QString& D);
    bool Rename(const QString& f1, const QString& f2);
    bool Delete(const QString& file);
    bool ChMod(const QString& file, int rights);
    QString Dir();
    QString GetString(const QString& file);
    bool GetFile(const QString& file, const QString& localfile);
    bool ReGetFile(const QString& file, const QString& localfile);
    bool PutFile(const QString& localfile, const QString& file);
    // Sends localfile under a temporary name in the target folder and renames it over file, so
    // that a transfer that breaks off leaves the server's copy as it was.
    bool PutFileSafe(const QString& localfile, const QString& file);

    QString DataChannel();
    void SetDataChannel(const QString& address);

    const QStringList& Log() const { return m_log; }

    // "< PASS secret" becomes "< PASS ******"; other lines stay as they are.
    static QString MaskLogLine(const QString& line);
    // The port of a PASV reply text ("... (h1,h2,h3,h4,p1,p2) ..."); the host is handed back
    // through strHost when given.
    static std::optional<int> ParsePasv(const QString& text, QString* strHost = nullptr);
    // The port of an EPSV reply text ("... (|||port|)").
    static std::optional<int> ParseEpsv(const QString& text);
    // The folder of a PWD reply text ('"/a ""b""" is current' gives /a "b").
    static QString ParsePwd(const QString& text);
    // The temporary name a safe upload of file uses in the same folder.
    static QString UploadTempName(const QString& file);

Q_SIGNALS:
    void Closed();
    void LogLine(const QString& line);

private:
    enum class DataMode { None, Passive, Active };

    void AddLog(const QString& line);
    int SendCommand(const QString& command);
    int WaitReply();
    // Lets events run until done() holds; false on cancel or when intTimeout seconds passed
    // since the last sign of life (restarted by data on the data connection).
    bool WaitUntil(const std::function<bool()>& done, bool blnRestartOnActivity);
    void SetType(int type);
    bool PrepareDataConnection();
    bool PreparePassive();
    bool PrepareActive();
    bool WaitForDataConnection();
    // Waits until the server closed the data connection after a transfer.
    bool WaitDataDone();
    // Encrypts the data connection of a protected session; true without protection.
    bool SecureData();
    void ResetData();
    // FEAT; when the server offers AUTH TLS the control connection is encrypted. False when
    // encryption was offered but failed.
    bool NegotiateTls();
    void CloseLocalFile();

    void OnCtrlLine(const QString& line);
    void OnCtrlClosed();
    void OnDataArrival(const QByteArray& data);
    void OnDataClosed();
    void OnConnectionRequest();

    CSocket* CtrlSocket = nullptr;
    CSocket* DataSocket = nullptr;
    CSocket* DataSocketServer = nullptr;
    FtpReplyReader m_reader;
    QQueue<int> m_replies;
    int m_serverType = 0;
    bool m_prepared = false;
    bool m_noEpsv = false;
    QByteArray m_buffer;
    std::unique_ptr<QFile> m_localFile;
    bool m_localWriteFailed = false;
    QElapsedTimer m_activity;
    bool m_cancel = false;
    bool m_dataSeen = false;
    bool m_dataDone = false;
    bool m_sendDone = false;
    QStringList m_log;
    QStringList m_pendingLines;
    QStringList m_lastReplyLines;
    bool m_tls = false;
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
    QString strRemoteFile; // begins with "/"
    bool blnHasPassword = false; // the address carried "user:password@"
};
// nullopt unless the text is an ftp address with a host and a file path.
std::optional<FtpAddress> ParseFtpAddress(const QString& text);
// "ftp://" + server, ":" + port unless it is 21, and the remote path.
QString FtpAddressText(const QString& strServer, int intPort, const QString& strRemoteFile);
