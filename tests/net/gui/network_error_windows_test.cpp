// The windows that show what the network reported: the mail window's error box and status
// lines, and the FTP connection log, each against a loopback port nothing listens on.

#include "LkhTest.h"

#include "mail/frmSendMail.h"
#include "net/FtpClient.h"
#include "net/frmFTPProgress.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>

namespace {
int ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

const QString kRefused = QStringLiteral("Der Server hat die Verbindung abgelehnt. (Connection refused.)");

class NetworkErrorWindowsTest : public LkhTest {};

TEST_F(NetworkErrorWindowsTest, MailWindowExplainsTheFailureInGerman) {
    frmSendMail dlg;
    dlg.show();
    dlg.cboSenderMail->setEditText(QStringLiteral("anna@example.org"));
    dlg.cboRecipientMail->setEditText(QStringLiteral("bert@example.org"));
    dlg.txtServer->setText(QStringLiteral("127.0.0.1:%1").arg(ClosedPort()));
    dlg.cmdSend->click();
    EXPECT_EQ(prompts().texts(), QStringList{QStringLiteral("Beim Senden der Mail ist ein Fehler aufgetreten:\r\n") +
                                             kRefused + QStringLiteral("\r\n")});
    EXPECT_TRUE(dlg.txtState->toPlainText().startsWith(
        QStringLiteral("Verbindung zum Server wird hergestellt … (Connecting to Server...)")))
        << dlg.txtState->toPlainText().toStdString();
}

TEST_F(NetworkErrorWindowsTest, FtpLogExplainsTheFailureInGerman) {
    frmFTPProgress progress;
    FtpClient ftp;
    progress.SetClient(&ftp);
    progress.show();
    ftp.strServer = QStringLiteral("127.0.0.1");
    ftp.intPort = ClosedPort();
    ftp.strUser = QStringLiteral("anonymous");
    ftp.strPassword = QStringLiteral("anna@example.org");
    EXPECT_FALSE(ftp.Connect());
    QStringList lines;
    for (int i = 0; i < progress.lstProgress->count(); ++i)
        lines << progress.lstProgress->item(i)->text();
    EXPECT_TRUE(lines.contains(kRefused)) << lines.join(QLatin1Char('\n')).toStdString();
}
} // namespace
