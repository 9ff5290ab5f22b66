// The FTP login, browser and progress windows, offscreen, against the loopback FTP server.

#include "../FtpTestSupport.h"
#include "../NetTestSupport.h"
#include "core/modSettingsStore.h"
#include "net/FtpClient.h"
#include "net/frmFTPBrowser.h"
#include "net/frmFTPLogin.h"
#include "net/frmFTPProgress.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

namespace {

// "text|key" of every row, sorted: the server decides the order of its listing.
QStringList Rows(const QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->data(0, Qt::UserRole).toString();
    rows.sort();
    return rows;
}

class FtpWindowsTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        root = tempPath(QStringLiteral("root"));
        QDir().mkpath(root + QStringLiteral("/pub/stores/alt"));
        QDir().mkpath(root + QStringLiteral("/pub/leer/unter ordner"));
        ASSERT_TRUE(WriteAll(root + QStringLiteral("/pub/stores/Meine Links.lkh"), "store bytes"));
        ASSERT_TRUE(WriteAll(root + QStringLiteral("/pub/stores/notes.txt"), "x"));
        ASSERT_TRUE(server.Start(root)) << server.Error().toStdString();
    }
    FtpTestServer server;
    QString root;
};

TEST_F(FtpWindowsTest, LoginRemembersEverythingButThePassword) {
    {
        frmFTPLogin login;
        login.txtServer->setText(QStringLiteral("ftp.example.org"));
        login.txtPort->setText(QStringLiteral("2121"));
        login.txtPfad->setText(QStringLiteral("/pub"));
        login.txtUsername->setText(QStringLiteral("ANONYMOUS"));
        EXPECT_TRUE(login.chkAnonymous->isChecked()) << "any letter case";
        login.txtUsername->setText(QStringLiteral("anna"));
        EXPECT_FALSE(login.chkAnonymous->isChecked());
        login.txtPassword->setText(QStringLiteral("geheim"));
        login.cmdOK->click();
        EXPECT_FALSE(login.blnCancel);
    }
    EXPECT_EQ(GetSetting(QStringLiteral("ftp"), QStringLiteral("server")), QStringLiteral("ftp.example.org"));
    EXPECT_EQ(GetSetting(QStringLiteral("ftp"), QStringLiteral("port")), QStringLiteral("2121"));
    EXPECT_EQ(GetSetting(QStringLiteral("ftp"), QStringLiteral("username")), QStringLiteral("anna"));
    EXPECT_TRUE(GetSetting(QStringLiteral("ftp"), QStringLiteral("password")).isEmpty());
    frmFTPLogin again;
    EXPECT_EQ(again.txtServer->text(), QStringLiteral("ftp.example.org"));
    EXPECT_EQ(again.Port(), 2121);
    EXPECT_TRUE(again.txtPassword->text().isEmpty());
}

TEST_F(FtpWindowsTest, BrowserListsFoldersAndStoresAndDownloads) {
    frmFTPProgress progress;
    frmFTPBrowser browser(&progress);
    QString downloaded;
    int port = 0;
    QObject::connect(&browser, &frmFTPBrowser::StoreDownloaded,
                     [&](const QString&, int p, const QString& remote, const QString&, const QString&) {
                         downloaded = remote;
                         port = p;
                     });
    // A server typed with scheme and path connects to the host and lists that path.
    ASSERT_TRUE(browser.Connect(QStringLiteral("FTP://127.0.0.1/pub/stores"), server.port, QStringLiteral("/"),
                                QStringLiteral("tester"), QStringLiteral("geheim")))
        << progress.lstProgress->count();
    EXPECT_EQ(browser.txtPath->text(), QStringLiteral("/pub/stores/"));
    EXPECT_EQ(Rows(browser.lstFiles), (QStringList{QStringLiteral("..|/pub/stores/.."), QStringLiteral("Meine Links.lkh|/pub/stores/Meine Links.lkh"),
                                                  QStringLiteral("alt|/pub/stores/alt")}));
    EXPECT_GT(progress.lstProgress->count(), 5);

    browser.ListFolder(QStringLiteral("/pub/leer"));
    EXPECT_EQ(Rows(browser.lstFiles), (QStringList{QStringLiteral("(Keine LKH-Files im aktuellen Ordner)|"), QStringLiteral("..|/pub/leer/.."),
                                                  QStringLiteral("unter ordner|/pub/leer/unter ordner")}));
    browser.ListFolder(QStringLiteral("/"));
    EXPECT_FALSE(Rows(browser.lstFiles).join(',').contains(QStringLiteral("..|"))) << "the top folder has no ..";

    browser.txtPath->setText(QStringLiteral("/pub/stores"));
    QMetaObject::invokeMethod(browser.txtPath, "returnPressed");
    ASSERT_EQ(browser.lstFiles->topLevelItemCount(), 3);
    const auto found = browser.lstFiles->findItems(QStringLiteral("Meine Links.lkh"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    browser.lstFiles->setCurrentItem(found.first());
    browser.cmdOpen->click();
    EXPECT_EQ(downloaded, QStringLiteral("/pub/stores/Meine Links.lkh"));
    EXPECT_EQ(port, server.port);
    EXPECT_EQ(ReadAll(FtpPartialCopyPath()), QByteArray("store bytes"));
    QFile::remove(FtpPartialCopyPath());
}

TEST_F(FtpWindowsTest, FailedLoginShowsTheLogWithTheCloseButton) {
    frmFTPProgress progress;
    frmFTPBrowser browser(&progress);
    EXPECT_FALSE(browser.Connect(QStringLiteral("127.0.0.1"), server.port, QStringLiteral("/"), QStringLiteral("tester"),
                                 QStringLiteral("falsch")));
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.cmdCancel->text(), QStringLiteral("&Schliessen"));
    bool masked = false;
    for (int i = 0; i < progress.lstProgress->count(); ++i) {
        EXPECT_FALSE(progress.lstProgress->item(i)->text().contains(QStringLiteral("falsch")));
        masked = masked || progress.lstProgress->item(i)->text() == QStringLiteral("< PASS ******");
    }
    EXPECT_TRUE(masked);
    progress.cmdCancel->click();
    EXPECT_FALSE(progress.isVisible());
}

TEST_F(FtpWindowsTest, CancelInTheProgressWindowEndsTheWait) {
    FtpTestServer silent;
    ASSERT_TRUE(silent.Start(root, {QStringLiteral("--silent")})) << silent.Error().toStdString();
    frmFTPProgress progress;
    frmFTPBrowser browser(&progress);
    QTimer::singleShot(300, &progress, [&] { progress.cmdCancel->click(); });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(browser.Connect(QStringLiteral("127.0.0.1"), silent.port, QStringLiteral("/"), QStringLiteral("tester"),
                                 QStringLiteral("geheim")));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(progress.blnCancel);
    EXPECT_FALSE(progress.isVisible()) << "a cancel shows no log";
}

} // namespace
