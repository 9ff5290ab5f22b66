#pragma once
// The FTP flows of the main window: fetching a store (from an address or through the login and
// browser windows) and sending one back. Downloads arrive in FtpPartialCopyPath(); the caller
// closes its store first and then installs the copy (FtpInstallLocalCopy), so that neither a
// failed download nor the upload of the previous store can meet the new copy.
//
// Every flow that logs in brings the login window back, filled in but for the password, when
// the server refuses user name or password; a server certificate that is not trusted is shown
// and, when the user trusts it, the step is tried again. No flow falls back to an unencrypted
// connection after a refused certificate.

#include <QString>
#include <functional>
#include <optional>

class FtpClient;
class QWidget;

struct FtpFetched {
    QString strServer;
    int intPort = 21;
    QString strRemoteFile;
    QString strUsername;
    QString strPassword;
};

// "ftp://server[:port]/path" with the remembered user: asks for the password and fetches.
std::optional<FtpFetched> FtpFetchFromAddress(QWidget* owner, const QString& strAddress, const QString& strUsername);
// Login window, then the browser; nullopt when the user gave up.
std::optional<FtpFetched> FtpFetchWithBrowser(QWidget* owner);
enum class FtpSendResult { Sent, Cancelled, ConnectFailed, SendFailed };
// Sends the store back after the question at close. Says nothing itself about a failure: the
// caller decides what follows (FtpSendFailureText has the words for it, with the client's
// reason from strError). A refused login asks for the password again; what the user gives
// there is kept in target for the next attempt.
FtpSendResult FtpSendBack(QWidget* owner, FtpFetched& target, const QString& strLocalFile, QString* strError = nullptr);
QString FtpSendFailureText(FtpSendResult result, const QString& strError = QString());
// "ftp://server[:port]/path" of a fetched store; the port only when it is not 21.
QString FtpFetchedAddress(const FtpFetched& fetched);
// The upload command: login window in upload mode, then the store into the chosen folder.
void FtpUploadWithLogin(QWidget* owner, const QString& strLocalFile);

// Runs step (calls of ftp); when it fails because the server's certificate is not trusted, the
// certificate is offered to the user, and once trusted the step runs again with the rules as
// they are now. False when the step failed otherwise or the certificate was not trusted.
bool FtpRunTrusting(FtpClient& ftp, const std::function<bool()>& step);
