#include "net/frmFTPFlows.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "net/FtpClient.h"
#include "net/frmFTPBrowser.h"
#include "net/frmFTPLogin.h"
#include "net/frmFTPProgress.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

namespace {
void warn(const QString& text, const QString& caption) {
    PromptRequest r;
    r.strText = text;
    r.strCaption = caption;
    r.icon = PromptIcon::Warning;
    cErrors->Message(r);
}

// Shows the log modally with the close button so that the user can read what went wrong.
void showLog(frmFTPProgress& progress) {
    progress.ShowFailure();
    progress.exec();
}
} // namespace

std::optional<FtpFetched> FtpFetchFromAddress(QWidget* owner, const QString& strAddress, const QString& strUsername) {
    const auto address = ParseFtpAddress(strAddress);
    if (!address)
        return std::nullopt;
    // The server as the user knows it: with its port, unless that is the usual one.
    QString server = address->strServer;
    if (address->intPort != 21)
        server += QStringLiteral(":%1").arg(address->intPort);
    const auto password =
        cErrors->AskPassword(QStringLiteral("Bitte geben Sie das Kennwort für \"%1\" an.").arg(server));
    if (!password)
        return std::nullopt;
    frmFTPProgress progress(owner);
    FtpClient ftp;
    progress.SetClient(&ftp);
    progress.show();
    ftp.strServer = address->strServer;
    ftp.intPort = address->intPort;
    ftp.strUser = strUsername;
    ftp.strPassword = *password;
    bool ok = false;
    {
        clsSanduhr busy;
        ok = ftp.Connect();
        ftp.Transfer = 0;
        ok = ok && ftp.GetFile(address->strRemoteFile, FtpPartialCopyPath());
    }
    if (!ok) {
        QFile::remove(FtpPartialCopyPath());
        if (!progress.blnCancel) {
            warn(QStringLiteral("Beim Übertragen der Datei ist ein Fehler aufgetreten."), QString());
            showLog(progress);
        }
        ftp.Disconnect();
        return std::nullopt;
    }
    ftp.Disconnect();
    return FtpFetched{address->strServer, address->intPort, address->strRemoteFile, strUsername, *password};
}

std::optional<FtpFetched> FtpFetchWithBrowser(QWidget* owner) {
    frmFTPProgress progress(owner);
    std::optional<FtpFetched> fetched;
    for (;;) {
        frmFTPLogin login(owner);
        if (login.exec() != QDialog::Accepted || login.blnCancel)
            return std::nullopt;
        frmFTPBrowser browser(&progress, owner);
        QObject::connect(&browser, &frmFTPBrowser::StoreDownloaded,
                         [&](const QString& server, int port, const QString& remote, const QString& user,
                             const QString& password) { fetched = FtpFetched{server, port, remote, user, password}; });
        if (browser.Connect(login.txtServer->text(), login.Port(), login.txtPfad->text(), login.txtUsername->text(),
                            login.txtPassword->text())) {
            browser.exec();
            return fetched;
        }
        if (progress.blnCancel)
            return std::nullopt;
        // The log is on screen now; after it the login comes back with the same entries.
        progress.exec();
    }
}

FtpSendResult FtpSendBack(QWidget* owner, const FtpFetched& target, const QString& strLocalFile) {
    frmFTPProgress progress(owner);
    FtpClient ftp;
    progress.SetClient(&ftp);
    progress.show();
    ftp.strServer = target.strServer;
    ftp.intPort = target.intPort;
    ftp.strUser = target.strUsername;
    ftp.strPassword = target.strPassword;
    clsSanduhr busy;
    if (!ftp.Connect())
        return progress.blnCancel ? FtpSendResult::Cancelled : FtpSendResult::ConnectFailed;
    ftp.Transfer = 0;
    if (!ftp.PutFileSafe(strLocalFile, target.strRemoteFile)) {
        const bool cancelled = progress.blnCancel;
        ftp.Disconnect();
        return cancelled ? FtpSendResult::Cancelled : FtpSendResult::SendFailed;
    }
    ftp.Disconnect();
    progress.hide();
    return FtpSendResult::Sent;
}

QString FtpSendFailureText(FtpSendResult result) {
    switch (result) {
    case FtpSendResult::Sent:
        return QString();
    case FtpSendResult::Cancelled:
        return GetLanguageText(QStringLiteral("FtpUploadCancelled"), QStringLiteral("frmMain"));
    case FtpSendResult::ConnectFailed:
        return QStringLiteral("Die Datei konnte nicht korrekt auf den FTP-Server zurückgespielt werden. "
                              "(Verbindung fehlgeschlagen)");
    case FtpSendResult::SendFailed:
        break;
    }
    return QStringLiteral("Die Datei konnte nicht korrekt auf den FTP-Server zurückgespielt werden.");
}

QString FtpFetchedAddress(const FtpFetched& fetched) {
    return FtpAddressText(fetched.strServer, fetched.intPort, fetched.strRemoteFile);
}

void FtpUploadWithLogin(QWidget* owner, const QString& strLocalFile) {
    frmFTPLogin login(owner);
    login.blnDownload = false;
    login.setWindowTitle(QStringLiteral("Datei auf FTP laden"));
    if (login.exec() != QDialog::Accepted || login.blnCancel)
        return;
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
        ok = ftp.Connect();
        ftp.Transfer = 0;
        ok = ok && ftp.PutFileSafe(strLocalFile, path + QFileInfo(strLocalFile).fileName());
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
    if (!progress.blnCancel) {
        warn(QStringLiteral("Beim Übertragen der Datei ist ein Fehler aufgetreten."), QString());
        showLog(progress);
    }
    ftp.Disconnect();
}
