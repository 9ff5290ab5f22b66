/*
 * Implements the fetch, send-back and upload flows. Each flow except the browser one repeats the
 * same round: a new FtpClient is attached to one progress window (SetClient clears its log and
 * cancel flag), the account is copied in, and connecting plus transferring run inside
 * FtpRunTrusting. The result then picks one branch: success, a cancel with no message, a refused
 * login that brings the login window back and loops, or any other failure, which shows a warning
 * and then the log modally. FtpFetchWithBrowser leaves the session to frmFTPBrowser and collects
 * the store through its StoreDownloaded signal.
 */
#include "net/frmFTPFlows.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "net/FtpClient.h"
#include "net/frmFTPBrowser.h"
#include "net/frmFTPLogin.h"
#include "net/frmFTPProgress.h"
#include "net/modCurlTrust.h"
#include "net/modNetworkErrors.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

namespace {
const QString kUploadTitle = QStringLiteral("Datei auf FTP laden");

void warn(const QString& text, const QString& caption) {
    PromptRequest r;
    r.strText = text;
    r.strCaption = caption;
    r.icon = PromptIcon::Warning;
    cErrors->Message(r);
}

// The design's sentence, then the client's reason.
QString transferFailedText(const FtpClient& ftp) {
    QString text = QStringLiteral("Beim Übertragen der Datei ist ein Fehler aufgetreten.");
    if (!ftp.strLastError.isEmpty())
        text += QStringLiteral("\r\n\r\n") + ShownNetworkText(ftp.strLastError);
    return text;
}

// Shows the log modally with the close button so that the user can read what went wrong.
void showLog(frmFTPProgress& progress, const FtpClient& ftp) {
    // ShowFailure makes the window modal and shows it, so exec only returns once the user closes
    // it with its button, which hides it through cmdCancel_Click.
    progress.ShowFailure(ftp.strLastError);
    progress.exec();
}

// Called at the start of every attempt, so a user name and password changed by askLoginAgain reach
// the next client.
void setAccount(FtpClient& ftp, const FtpFetched& target) {
    ftp.strServer = target.strServer;
    ftp.intPort = target.intPort;
    ftp.strUser = target.strUsername;
    ftp.strPassword = target.strPassword;
}

bool loginRefused(const FtpClient& ftp) { return ftp.LastErrorKind() == FtpErrorKind::Login; }

// The login window again for a file whose place is given; the user name and password the user
// gives there go into target. False when the user gave up.
bool askLoginAgain(QWidget* owner, const QString& strRefusal, FtpFetched& target, const QString& strTitle) {
    // PrepareRetry runs before FixTarget: it puts the remote file into the path box and clears the
    // password, then FixTarget hides that row, locks server and port, keeps the settings from
    // being saved and refits the height.
    frmFTPLogin login(owner);
    if (!strTitle.isEmpty())
        login.setWindowTitle(strTitle);
    login.blnDownload = false;
    login.PrepareRetry(ShownNetworkText(strRefusal), target.strServer, target.intPort, target.strRemoteFile,
                       target.strUsername);
    login.FixTarget();
    // Both checks are needed: blnCancel is cleared only by the OK button, so any other way the
    // window ends counts as giving up.
    if (login.exec() != QDialog::Accepted || login.blnCancel)
        return false;
    target.strUsername = login.txtUsername->text();
    target.strPassword = login.txtPassword->text();
    return true;
}

// What the user typed into a login window, to fill in the next one after a refused login.
struct LoginEntries {
    // Fill calls PrepareRetry only when strRefusal is set; otherwise the window keeps the values
    // it loaded from the settings. Take clears the refusal, so a later failure that is not a
    // refused login brings the login back without a message.
    QString strRefusal; // the server's refusal; "" for a first login
    QString strServer;
    int intPort = 21;
    QString strPath;
    QString strUsername;

    void Fill(frmFTPLogin& login) const {
        if (!strRefusal.isEmpty())
            login.PrepareRetry(strRefusal, strServer, intPort, strPath, strUsername);
    }
    void Take(const frmFTPLogin& login) {
        strRefusal.clear();
        strServer = login.txtServer->text();
        intPort = login.Port();
        strPath = login.txtPfad->text();
        strUsername = login.txtUsername->text();
    }
};
} // namespace

// trusted holds the fingerprint the user accepted last. Example: step fails with certificate A,
// the user trusts it, trusted becomes A and the step runs again. If it fails again with A, the
// function returns false instead of asking forever. If it fails with another certificate B, B is
// offered. The step must therefore be able to run from the start again, which is why each lambda
// connects itself.
bool FtpRunTrusting(FtpClient& ftp, const std::function<bool()>& step) {
    QString trusted;
    for (;;) {
        if (step())
            return true;
        if (ftp.LastErrorKind() != FtpErrorKind::Certificate)
            return false;
        const CurlTrustProblem problem = ftp.LastTrustProblem();
        // A certificate trusted a moment ago that still fails is not offered a second time.
        if (!trusted.isEmpty() && problem.strFingerprint == trusted)
            return false;
        if (!OfferToTrustCertificate(problem))
            return false;
        trusted = problem.strFingerprint;
        ftp.trust = CurrentCurlTrust();
    }
}

std::optional<FtpFetched> FtpFetchFromAddress(QWidget* owner, const QString& strAddress, const QString& strUsername) {
    const auto address = ParseFtpAddress(strAddress);
    // An address that does not parse ends the flow without a message.
    if (!address)
        return std::nullopt;
    // The server as the user knows it: with its port, unless that is the usual one.
    QString server = address->strServer;
    // Example: port 2121 gives "host:2121" in the question, while port 21 gives just "host".
    if (address->intPort != 21)
        server += QStringLiteral(":%1").arg(address->intPort);
    const auto password =
        cErrors->AskPassword(QStringLiteral("Bitte geben Sie das Kennwort für \"%1\" an.").arg(server));
    if (!password)
        return std::nullopt;
    FtpFetched target{address->strServer, address->intPort, address->strRemoteFile, strUsername, *password};
    // One progress window serves all attempts; it is created outside the loop, so its position is
    // loaded once.
    frmFTPProgress progress(owner);
    for (;;) {
        // A new client for each attempt, so a refused session leaves nothing behind for the next
        // one.
        FtpClient ftp;
        progress.SetClient(&ftp);
        progress.show();
        setAccount(ftp, target);
        bool ok = false;
        {
            // busy is held only while the attempt runs and is released before any message or
            // window below.
            clsSanduhr busy;
            ok = FtpRunTrusting(ftp, [&] {
                if (!ftp.Connect())
                    return false;
                ftp.Transfer = 0;
                return ftp.GetFile(target.strRemoteFile, FtpPartialCopyPath());
            });
        }
        if (ok) {
            ftp.Disconnect();
            progress.hide();
            return target;
        }
        // Removed on every failure, so no partial download is left in the place the caller
        // installs from.
        QFile::remove(FtpPartialCopyPath());
        if (progress.blnCancel) {
            ftp.Disconnect();
            return std::nullopt;
        }
        // The progress window is hidden before the login window opens. The new user name and
        // password go into target, and continue starts over with a fresh client.
        if (loginRefused(ftp)) {
            progress.hide();
            ftp.Disconnect();
            if (!askLoginAgain(owner, ftp.strLastError, target, QString()))
                return std::nullopt;
            continue;
        }
        warn(transferFailedText(ftp), QString());
        showLog(progress, ftp);
        ftp.Disconnect();
        return std::nullopt;
    }
}

std::optional<FtpFetched> FtpFetchWithBrowser(QWidget* owner) {
    // The browser gets this progress window and uses it; it outlives each browser, because a new
    // browser is made for every login round.
    frmFTPProgress progress(owner);
    std::optional<FtpFetched> fetched;
    LoginEntries entries;
    for (;;) {
        frmFTPLogin login(owner);
        entries.Fill(login);
        if (login.exec() != QDialog::Accepted || login.blnCancel)
            return std::nullopt;
        entries.Take(login);
        frmFTPBrowser browser(&progress, owner);
        QObject::connect(&browser, &frmFTPBrowser::StoreDownloaded,
                         [&](const QString& server, int port, const QString& remote, const QString& user,
                             const QString& password) { fetched = FtpFetched{server, port, remote, user, password}; });
        // The browser connects with what the login window holds now; entries has already taken the
        // same values for a later round.
        if (browser.Connect(login.txtServer->text(), login.Port(), login.txtPfad->text(), login.txtUsername->text(),
                            login.txtPassword->text())) {
            browser.exec();
            // This is still nullopt when the user closed the browser without opening a store.
            return fetched;
        }
        if (progress.blnCancel)
            return std::nullopt;
        // A refused login skips the log; the refusal is shown above the boxes of the next login
        // window instead.
        if (browser.LastErrorKind() == FtpErrorKind::Login) {
            // Straight back to the login, with the server's refusal above the boxes.
            entries.strRefusal = ShownNetworkText(browser.LastError());
            continue;
        }
        // The log is on screen now; after it the login comes back with the same entries.
        progress.exec();
    }
}

FtpSendResult FtpSendBack(QWidget* owner, FtpFetched& target, const QString& strLocalFile, QString* strError) {
    // Cleared first, so the caller finds "" after Sent or Cancelled.
    if (strError)
        strError->clear();
    frmFTPProgress progress(owner);
    for (;;) {
        FtpClient ftp;
        progress.SetClient(&ftp);
        progress.show();
        setAccount(ftp, target);
        // connected is written on every run of the step, so after a certificate retry it tells
        // whether the last run reached the server.
        bool connected = false;
        bool sent = false;
        {
            clsSanduhr busy;
            sent = FtpRunTrusting(ftp, [&] {
                connected = ftp.Connect();
                if (!connected)
                    return false;
                ftp.Transfer = 0;
                return ftp.PutFileSafe(strLocalFile, target.strRemoteFile);
            });
        }
        if (sent) {
            ftp.Disconnect();
            progress.hide();
            return FtpSendResult::Sent;
        }
        // A cancel is seen either through the progress window's flag or through the client's own
        // error kind.
        if (progress.blnCancel || ftp.LastErrorKind() == FtpErrorKind::Cancelled)
            return FtpSendResult::Cancelled;
        // A refused login counts only before the connection stands. The user name and password
        // given again stay in target, so the caller keeps them for later attempts.
        if (!connected && loginRefused(ftp)) {
            progress.hide();
            if (!askLoginAgain(owner, ftp.strLastError, target, kUploadTitle))
                return FtpSendResult::Cancelled;
            continue;
        }
        if (strError)
            *strError = ftp.strLastError;
        ftp.Disconnect();
        // The two failure kinds select the different sentences of FtpSendFailureText.
        return connected ? FtpSendResult::SendFailed : FtpSendResult::ConnectFailed;
    }
}

QString FtpSendFailureText(FtpSendResult result, const QString& strError) {
    QString text;
    switch (result) {
    case FtpSendResult::Sent:
        return QString();
    // A cancel returns early, so no client reason is appended to it.
    case FtpSendResult::Cancelled:
        return GetLanguageText(QStringLiteral("FtpUploadCancelled"), QStringLiteral("frmMain"));
    case FtpSendResult::ConnectFailed:
        text = QStringLiteral("Die Datei konnte nicht korrekt auf den FTP-Server zurückgespielt werden. "
                              "(Verbindung fehlgeschlagen)");
        break;
    case FtpSendResult::SendFailed:
        text = QStringLiteral("Die Datei konnte nicht korrekt auf den FTP-Server zurückgespielt werden.");
        break;
    }
    // The client's reason names the cause, and a temporary file left on the server.
    if (!strError.isEmpty())
        text += QStringLiteral("\r\n") + ShownNetworkText(strError);
    return text;
}

QString FtpFetchedAddress(const FtpFetched& fetched) {
    return FtpAddressText(fetched.strServer, fetched.intPort, fetched.strRemoteFile);
}

// Unlike askLoginAgain, this login window is not fixed, so its values are saved as the next
// defaults.
void FtpUploadWithLogin(QWidget* owner, const QString& strLocalFile) {
    LoginEntries entries;
    for (;;) {
        frmFTPLogin login(owner);
        login.blnDownload = false;
        login.setWindowTitle(kUploadTitle);
        entries.Fill(login);
        if (login.exec() != QDialog::Accepted || login.blnCancel)
            return;
        entries.Take(login);
        frmFTPProgress progress(owner);
        FtpClient ftp;
        progress.SetClient(&ftp);
        progress.show();
        QString server = login.txtServer->text();
        server.remove(QRegularExpression(QStringLiteral("ftp://"), QRegularExpression::CaseInsensitiveOption));
        QString path = login.txtPfad->text();
        const qsizetype slash = server.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            path = server.mid(slash);
            server.truncate(slash);
        }
        // An empty path means the root. The trailing slash is added so that the file name can be
        // appended directly.
        if (path.isEmpty())
            path = QStringLiteral("/");
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        ftp.strServer = server;
        ftp.intPort = login.Port();
        ftp.strUser = login.txtUsername->text();
        ftp.strPassword = login.txtPassword->text();
        bool ok = false;
        {
            clsSanduhr busy;
            ok = FtpRunTrusting(ftp, [&] {
                if (!ftp.Connect())
                    return false;
                ftp.Transfer = 0;
                return ftp.PutFileSafe(strLocalFile, path + QFileInfo(strLocalFile).fileName());
            });
        }
        if (ok) {
            ftp.Disconnect();
            progress.hide();
            PromptRequest r;
            r.strText = QStringLiteral("Die Datei wurde erfolgreich auf den FTP-Server hochgeladen.");
            r.icon = PromptIcon::Information;
            cErrors->Message(r);
            return;
        }
        if (progress.blnCancel) {
            ftp.Disconnect();
            return;
        }
        // The typed entries were taken before the attempt, so the next login window shows them
        // with the refusal and an empty password.
        if (loginRefused(ftp)) {
            progress.hide();
            ftp.Disconnect();
            entries.strRefusal = ShownNetworkText(ftp.strLastError);
            continue;
        }
        warn(transferFailedText(ftp), QString());
        showLog(progress, ftp);
        ftp.Disconnect();
        return;
    }
}
