// The main window's FTP flows against the loopback FTP server: open a store from an address,
// edit it, close it and send it back.

#include "../../net/FtpTestSupport.h"
#include "ModalDriver.h"
#include "mainwindow_fixture.h"
#include "net/frmFTPBrowser.h"
#include "net/frmFTPLogin.h"
#include "net/frmFTPProgress.h"
#include "net/FtpClient.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

class MainWindowFtpTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        root = tempPath(QStringLiteral("root"));
        QDir().mkpath(root + QStringLiteral("/stores"));
        ASSERT_TRUE(QFile::copy(makeStore(QStringLiteral("server.lkh")), root + QStringLiteral("/stores/links.lkh")));
        ASSERT_TRUE(server.Start(root)) << server.Error().toStdString();
        QFile::remove(FtpLocalCopyPath());
    }
    QString address() const { return QStringLiteral("ftp://127.0.0.1:%1/stores/links.lkh").arg(server.port); }
    bool serverHas(const QString& title) {
        clsStore s;
        if (!s.cDatabaseBase().OpenDB(root + QStringLiteral("/stores/links.lkh"), QString(), false))
            return false;
        return s.db()->Scalar(QStringLiteral("SELECT COUNT(*) FROM Favoriten WHERE Titel=?"), {title}).toInt() > 0;
    }
    FtpTestServer server;
    QString root;
};

TEST_F(MainWindowFtpTest, OpenEditCloseYesSendsTheStoreBack) {
    create();
    prompts().setNextPassword(QStringLiteral("geheim"));
    win->OpenFromFtpAddress(address(), QStringLiteral("tester"));
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_TRUE(prompts().texts().isEmpty() || !prompts().texts().join('\n').contains(QStringLiteral("Fehler")));
    EXPECT_TRUE(store()->cDatabaseBase().blnFTP());
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), FtpLocalCopyPath());
    EXPECT_TRUE(win->windowTitle().endsWith(QStringLiteral(" [ftp://127.0.0.1/stores/links.lkh]")))
        << win->windowTitle().toStdString();

    store()->cDatabaseData().AddFileToDb(1, QStringLiteral("Vom Server"), QStringLiteral("https://example.org/"),
                                         QString(), QString(), 0, true, false);
    prompts().setNextAnswer(PromptAnswer::Yes);
    win->CloseDB(false);
    EXPECT_TRUE(prompts().texts().contains(QStringLiteral(
        "Diese Datenbank wurde von einem FTP-Server geöffnet. Soll die Datei wieder hochgeladen werden?")));
    EXPECT_TRUE(serverHas(QStringLiteral("Vom Server")));
}

TEST_F(MainWindowFtpTest, CloseNoLeavesTheServerCopy) {
    create();
    prompts().setNextPassword(QStringLiteral("geheim"));
    win->OpenFromFtpAddress(address(), QStringLiteral("tester"));
    ASSERT_NE(store()->db(), nullptr);
    store()->cDatabaseData().AddFileToDb(1, QStringLiteral("Nur lokal"), QStringLiteral("https://example.org/"),
                                         QString(), QString(), 0, true, false);

    prompts().setNextAnswer(PromptAnswer::No);
    win->CloseDB(false);
    EXPECT_FALSE(serverHas(QStringLiteral("Nur lokal")));
}

// A download the server refuses shows the design's message and the log modally; closing the log
// ends the wait, and the store that was open before stays open and untouched.
TEST_F(MainWindowFtpTest, FailedDownloadShowsTheLogAndKeepsTheOpenStore) {
    struct Case {
        const char* name;
        QString password;
        QString remote;
        QString logLine;
    };
    const Case cases[] = {
        {"wrong password", QStringLiteral("falsch"), QStringLiteral("/stores/links.lkh"), QStringLiteral("> 530")},
        {"missing file", QStringLiteral("geheim"), QStringLiteral("/stores/fehlt.lkh"), QStringLiteral("> 550")},
    };
    create();
    const QString local = makeStore(QStringLiteral("local.lkh"));
    ASSERT_TRUE(win->LoadDatabase(local, QString()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts().clear();
        prompts().setNextPassword(c.password);
        QStringList log;
        bool closeButton = false;
        OnModal<frmFTPProgress>([&](frmFTPProgress* progress) {
            for (int i = 0; i < progress->lstProgress->count(); ++i)
                log << progress->lstProgress->item(i)->text();
            closeButton = progress->cmdCancel->text() == QStringLiteral("&Schliessen");
            progress->cmdCancel->click();
        });
        win->OpenFromFtpAddress(QStringLiteral("ftp://127.0.0.1:%1%2").arg(server.port).arg(c.remote),
                                QStringLiteral("tester"));
        EXPECT_TRUE(prompts().texts().contains(QStringLiteral("Beim Übertragen der Datei ist ein Fehler aufgetreten.")))
            << prompts().texts().join('|').toStdString();
        EXPECT_TRUE(closeButton);
        EXPECT_TRUE(log.join('\n').contains(c.logLine)) << log.join('\n').toStdString();
        EXPECT_FALSE(log.join('\n').contains(c.password));
        ASSERT_NE(store()->db(), nullptr);
        EXPECT_EQ(store()->cDatabaseBase().strFilename(), local);
        EXPECT_FALSE(store()->cDatabaseBase().blnFTP());
        EXPECT_GT(idOf(QStringLiteral("Alpha")), 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The download command: a store that vanished between listing and download gives the error
// box, then the log modally, then the browser again for another choice; nothing is opened.
TEST_F(MainWindowFtpTest, FailedDownloadInTheBrowserComesBackToTheBrowser) {
    create();
    const QString local = makeStore(QStringLiteral("local.lkh"));
    ASSERT_TRUE(win->LoadDatabase(local, QString()));
    QStringList steps;
    OnModal<frmFTPLogin>([&](frmFTPLogin* login) {
        steps << QStringLiteral("login");
        login->txtServer->setText(QStringLiteral("127.0.0.1"));
        login->txtPort->setText(QString::number(server.port));
        login->txtPfad->setText(QStringLiteral("/stores"));
        login->txtUsername->setText(QStringLiteral("tester"));
        login->txtPassword->setText(QStringLiteral("geheim"));
        OnModal<frmFTPBrowser>([&](frmFTPBrowser* browser) {
            steps << QStringLiteral("browser");
            const auto found = browser->lstFiles->findItems(QStringLiteral("links.lkh"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            browser->lstFiles->setCurrentItem(found.first());
            QFile::remove(root + QStringLiteral("/stores/links.lkh"));
            // The log is modal while the file comes, too; it is closed once it shows the failure.
            std::function<void(frmFTPProgress*)> onLog = [&](frmFTPProgress* progress) {
                if (progress->cmdCancel->text() != QStringLiteral("&Schliessen")) {
                    QTimer::singleShot(10, [&] { OnModal<frmFTPProgress>(onLog); });
                    return;
                }
                steps << QStringLiteral("log");
                OnModal<frmFTPBrowser>([&](frmFTPBrowser* again) {
                    steps << QStringLiteral("browser again");
                    again->cmdCancel->click();
                });
                progress->cmdCancel->click();
            };
            OnModal<frmFTPProgress>(onLog);
            browser->cmdOpen->click();
        });
        login->cmdOK->click();
    });
    win->mnuDFDownload->trigger();
    EXPECT_EQ(steps, (QStringList{QStringLiteral("login"), QStringLiteral("browser"), QStringLiteral("log"),
                                  QStringLiteral("browser again")}));
    EXPECT_TRUE(prompts().texts().join('\n').contains(QStringLiteral("Es ist ein Fehler aufgetreten:")))
        << prompts().texts().join('|').toStdString();
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_EQ(store()->cDatabaseBase().strFilename(), local);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The whole round through the windows: login, browser, download, edit, close, Yes uploads.
TEST_F(MainWindowFtpTest, DownloadThroughTheWindowsEditCloseUploads) {
    create();
    OnModal<frmFTPLogin>([&](frmFTPLogin* login) {
        login->txtServer->setText(QStringLiteral("127.0.0.1"));
        login->txtPort->setText(QString::number(server.port));
        login->txtPfad->setText(QStringLiteral("/stores"));
        login->txtUsername->setText(QStringLiteral("tester"));
        login->txtPassword->setText(QStringLiteral("geheim"));
        OnModal<frmFTPBrowser>([&](frmFTPBrowser* browser) {
            const auto found = browser->lstFiles->findItems(QStringLiteral("links.lkh"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            browser->lstFiles->setCurrentItem(found.first());
            browser->cmdOpen->click();
        });
        login->cmdOK->click();
    });
    win->mnuDFDownload->trigger();
    ASSERT_NE(store()->db(), nullptr);
    EXPECT_TRUE(store()->cDatabaseBase().blnFTP());
    EXPECT_TRUE(win->windowTitle().endsWith(QStringLiteral(" [ftp://127.0.0.1/stores/links.lkh]")))
        << win->windowTitle().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    store()->cDatabaseData().AddFileToDb(1, QStringLiteral("Durch die Fenster"), QStringLiteral("https://example.org/"),
                                         QString(), QString(), 0, true, false);
    prompts().setNextAnswer(PromptAnswer::Yes);
    win->CloseDB(false);
    EXPECT_TRUE(serverHas(QStringLiteral("Durch die Fenster")));
}

} // namespace
