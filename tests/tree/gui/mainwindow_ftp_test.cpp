// The main window's FTP flows against the loopback FTP server: open a store from an address,
// edit it, close it and send it back.

#include "../../net/FtpTestSupport.h"
#include "mainwindow_fixture.h"
#include "net/FtpClient.h"

#include <QDir>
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

} // namespace
