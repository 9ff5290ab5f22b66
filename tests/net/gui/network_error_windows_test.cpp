// The windows that show what the network reported: the mail window's error box and status
// lines, and the FTP windows, each against a loopback port nothing listens on.

#include "../../tree/gui/ModalDriver.h"
#include "LkhTest.h"

#include "mail/frmSendMail.h"
#include "net/FtpClient.h"
#include "net/frmFTPBrowser.h"
#include "net/frmFTPFlows.h"
#include "net/frmFTPLogin.h"
#include "net/frmFTPProgress.h"

#include <QComboBox>
#include <QLabel>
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

class NetworkErrorWindowsTest : public LkhTest {};

// Sender, recipient and a server address on the closed port are filled in before Send is pressed,
// so the send fails while connecting. Exactly one prompt may appear: it starts with the German
// reason, and the library's own text follows after the opening parenthesis. The state log must
// start with the connecting line in both languages.
TEST_F(NetworkErrorWindowsTest, MailWindowExplainsTheFailureInGerman) {
    frmSendMail dlg;
    dlg.show();
    dlg.cboSenderMail->setEditText(QStringLiteral("anna@example.org"));
    dlg.cboRecipientMail->setEditText(QStringLiteral("bert@example.org"));
    dlg.txtServer->setText(QStringLiteral("127.0.0.1:%1").arg(ClosedPort()));
    dlg.cmdSend->click();
    // The German reason first; the transfer library's own words follow in parentheses.
    ASSERT_EQ(prompts().texts().size(), 1);
    EXPECT_TRUE(prompts().texts().at(0).startsWith(QStringLiteral("Beim Senden der Mail ist ein Fehler aufgetreten:\r\n"
                                                                  "Der Server hat die Verbindung abgelehnt. (")))
        << prompts().texts().at(0).toStdString();
    EXPECT_TRUE(dlg.txtState->toPlainText().startsWith(
        QStringLiteral("Verbindung zum Server wird hergestellt … (Connecting to Server...)")))
        << dlg.txtState->toPlainText().toStdString();
}

// Every FTP flow says why in the client's German words, in its message and under the log;
// libcurl's own English notes are only in the log.
TEST_F(NetworkErrorWindowsTest, FtpFlowsExplainTheFailureInGerman) {
    // Each case drives one FTP path to the same closed port and gathers what it showed. Prompts
    // are cleared per case, so the count at the end belongs to that case alone.
    enum class Flow { Address, Upload, Browser };
    const struct {
        const char* name;
        Flow flow;
    } cases[] = {{"open from an address", Flow::Address}, {"upload", Flow::Upload}, {"browser", Flow::Browser}};
    const int port = ClosedPort();
    const QString reason = QStringLiteral("Der Server 127.0.0.1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        QString shown;
        // Handler for the progress window. It copies the text of the lblError label into shown, if
        // there is such a label, and checks that the cancel button now reads "&Schliessen". Then
        // it clicks that button to close the window, which lets the flow that opened it go on.
        const auto readLog = [&](frmFTPProgress* progress) {
            if (auto* label = progress->findChild<QLabel*>(QStringLiteral("lblError")))
                shown = label->text();
            EXPECT_EQ(progress->cmdCancel->text(), QStringLiteral("&Schliessen"));
            progress->cmdCancel->click();
        };
        // Handler for the login dialog. It fills in the closed port and anonymous credentials, and
        // sets up readLog before clicking OK. The OK click starts the transfer, whose progress
        // window readLog then reads.
        const auto fillLogin = [&](frmFTPLogin* login) {
            login->txtServer->setText(QStringLiteral("127.0.0.1"));
            login->txtPort->setText(QString::number(port));
            login->txtUsername->setText(QStringLiteral("anonymous"));
            login->txtPassword->setText(QStringLiteral("anna@example.org"));
            OnModal<frmFTPProgress>(readLog);
            login->cmdOK->click();
        };
        switch (c.flow) {
        // The address flow asks for a password through a prompt, so the answer is queued first.
        // The progress handler is also set up before FtpFetchFromAddress, which must report
        // failure.
        case Flow::Address:
            prompts().setNextPassword(QStringLiteral("anna@example.org"));
            OnModal<frmFTPProgress>(readLog);
            EXPECT_FALSE(FtpFetchFromAddress(nullptr, QStringLiteral("ftp://127.0.0.1:%1/a.lkh").arg(port),
                                             QStringLiteral("anonymous")));
            break;
        case Flow::Upload:
            OnModal<frmFTPLogin>(fillLogin);
            FtpUploadWithLogin(nullptr, tempPath(QStringLiteral("x.lkh")));
            break;
        // The browser uses a progress window that the test owns. After the failed Connect, that
        // window is still visible, and readLog is called on it directly rather than through a
        // modal handler.
        case Flow::Browser: {
            frmFTPProgress progress;
            frmFTPBrowser browser(&progress);
            EXPECT_FALSE(browser.Connect(QStringLiteral("127.0.0.1"), port, QStringLiteral("/"),
                                         QStringLiteral("anonymous"), QStringLiteral("anna@example.org")));
            EXPECT_TRUE(progress.isVisible());
            readLog(&progress);
            break;
        }
        }
        EXPECT_TRUE(shown.startsWith(reason) && shown.contains(QStringLiteral("ist nicht erreichbar.")))
            << shown.toStdString();
        // Any prompt must open with the transfer-error heading, a blank line and that same reason.
        // Only the address and upload flows show a prompt (one each); the browser shows none.
        for (const QString& text : prompts().texts())
            EXPECT_TRUE(text.startsWith(QStringLiteral("Beim Übertragen der Datei ist ein Fehler aufgetreten.\r\n\r\n") + reason))
                << text.toStdString();
        EXPECT_EQ(prompts().texts().size(), c.flow == Flow::Browser ? 0 : 1);
    }
}
} // namespace
