#pragma once
// The FTP flows of the main window: fetching a store (from an address or through the login and
// browser windows) and sending one back. Downloads arrive in FtpPartialCopyPath(); the caller
// closes its store first and then installs the copy (FtpInstallLocalCopy), so that neither a
// failed download nor the upload of the previous store can meet the new copy.

#include <QString>
#include <functional>
#include <optional>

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
// Sends the store back after the question at close. Says nothing itself: the caller decides
// what follows a failure (FtpSendFailureText has the words for it).
FtpSendResult FtpSendBack(QWidget* owner, const FtpFetched& target, const QString& strLocalFile);
QString FtpSendFailureText(FtpSendResult result);
// "ftp://server[:port]/path" of a fetched store; the port only when it is not 21.
QString FtpFetchedAddress(const FtpFetched& fetched);
// The upload command: login window in upload mode, then the store into the chosen folder.
void FtpUploadWithLogin(QWidget* owner, const QString& strLocalFile);
