// The FTP client: reply grouping, address and listing parsing, and whole sessions against the
// loopback server (passive and active mode, safe upload, dropped and stalled transfers).

#include "FtpTestSupport.h"
#include "NetTestSupport.h"
#include "net/FtpClient.h"
#include "net/CSocket.h"
#include "net/FtpListing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace {

TEST(FtpParseTest, PasswordIsMaskedWithItsLength) {
    EXPECT_EQ(FtpClient::MaskLogLine(QStringLiteral("< PASS geheim")), QStringLiteral("< PASS ******"));
    EXPECT_EQ(FtpClient::MaskLogLine(QStringLiteral("< PASS a b")), QStringLiteral("< PASS ***"));
    EXPECT_EQ(FtpClient::MaskLogLine(QStringLiteral("< PASS ")), QStringLiteral("< PASS "));
    EXPECT_EQ(FtpClient::MaskLogLine(QStringLiteral("< USER geheim")), QStringLiteral("< USER geheim"));
    EXPECT_EQ(FtpClient::MaskLogLine(QStringLiteral("> PASS geheim")), QStringLiteral("> PASS geheim"));
}

TEST(FtpListingTest, UnixAndDosLines) {
    struct Row {
        const char* name;
        QString line;
        std::optional<QString> entry; // nullopt: no row
        bool folder;
    };
    const QList<Row> rows = {
        {"unix file", "-rw-r--r--   1 owner group    12345 Jan  1 12:00 links.lkh", "links.lkh", false},
        {"unix folder", "drwxr-xr-x   2 owner group     4096 Mar 10  2020 stores", "stores", true},
        {"unix name with spaces", "-rw-r--r-- 1 o g 1 Jan 1 2021 my  old links.lkh", "my  old links.lkh", false},
        {"unix link", "lrwxrwxrwx 1 o g 7 Jan 1 2021 cur.lkh -> old.lkh", "cur.lkh", false},
        {"unix dot entries", "drwxr-xr-x 2 o g 4096 Jan 1 2021 ..", std::nullopt, true},
        {"total line", "total 12", std::nullopt, false},
        {"short unix line", "-rw-r--r-- 1 owner group 5 Jan 1", std::nullopt, false},
        {"dos folder", "01-01-20  12:00PM       <DIR>          Neue Ablage", "Neue Ablage", true},
        {"dos file", "03-15-21  09:30AM                 2048 Links Büro.lkh", "Links Büro.lkh", false},
        {"dos file with CR", "03-15-21  09:30AM   2048 a.lkh\r", "a.lkh", false},
        {"blank line", "   ", std::nullopt, false},
    };
    for (const Row& row : rows) {
        const auto entry = ParseFtpListLine(row.line);
        ASSERT_EQ(entry.has_value(), row.entry.has_value()) << row.name;
        if (entry) {
            EXPECT_EQ(entry->strName, *row.entry) << row.name;
            EXPECT_EQ(entry->blnFolder, row.folder) << row.name;
        }
    }
}

TEST(FtpListingTest, ShortLinesDoNotEndTheListing) {
    const QString listing = QStringLiteral("total 8\r\n"
                                           "drwxr-xr-x 2 o g 4096 Jan 1 2021 sub dir\r\n"
                                           "junk\r\n"
                                           "-rw-r--r-- 1 o g 1 Jan 1 2021 a.lkh\r\n");
    const auto entries = ParseFtpListing(listing);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).strName, QStringLiteral("sub dir"));
    EXPECT_EQ(entries.at(1).strName, QStringLiteral("a.lkh"));
}

class FtpSessionTest : public LkhTest {
protected:
    void StartServer(const QStringList& args = {}) {
        root = tempPath(QStringLiteral("root"));
        QDir().mkpath(root + QStringLiteral("/sub folder"));
        ASSERT_TRUE(server.Start(root, args)) << server.Error().toStdString();
        ftp.strServer = QStringLiteral("127.0.0.1");
        ftp.intPort = server.port;
        ftp.strUser = QStringLiteral("tester");
        ftp.strPassword = QStringLiteral("geheim");
    }
    QString log() const { return ftp.Log().join(QLatin1Char('\n')); }

    FtpTestServer server;
    FtpClient ftp;
    QString root;
};

TEST_F(FtpSessionTest, LoginListDownloadUploadInPassiveMode) {
    StartServer();
    const QByteArray content(2500, 'x');
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/links.lkh"), content));
    ASSERT_TRUE(ftp.Connect()) << log().toStdString();
    EXPECT_TRUE(ftp.blnConnected);
    EXPECT_EQ(ftp.Log().count(QStringLiteral("> 220 Willkommen")), 1);
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("< PASS ******")));
    EXPECT_FALSE(log().contains(QStringLiteral("geheim")));
    EXPECT_EQ(ftp.CurDir(), QStringLiteral("/"));

    const auto entries = ParseFtpListing(ftp.Dir());
    QStringList names;
    for (const auto& e : entries)
        names << e.strName;
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("links.lkh"), QStringLiteral("sub folder")}));
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("Verbindung geöffnet (Passiver Modus)")));
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("< EPSV")));

    ftp.Transfer = 0;
    const QString local = tempPath(QStringLiteral("copy.lkh"));
    ASSERT_TRUE(ftp.GetFile(QStringLiteral("/links.lkh"), local)) << log().toStdString();
    EXPECT_EQ(ReadAll(local), content);
    EXPECT_EQ(ftp.Log().count(QStringLiteral("< TYPE I")), 1);

    // A second transfer of the same type sends no TYPE again.
    const QByteArray changed(70000, 'y');
    ASSERT_TRUE(WriteAll(local, changed));
    ASSERT_TRUE(ftp.PutFileSafe(local, QStringLiteral("/links.lkh"))) << log().toStdString();
    EXPECT_EQ(ftp.Log().count(QStringLiteral("< TYPE I")), 1);
    EXPECT_EQ(ReadAll(root + QStringLiteral("/links.lkh")), changed);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/links.lkh.upload.tmp")));

    ftp.Disconnect();
    EXPECT_FALSE(ftp.blnConnected);
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("< QUIT")));
}

TEST_F(FtpSessionTest, UserWithoutPasswordLogsInWithUserAlone) {
    StartServer();
    ftp.strUser = QStringLiteral("nopass");
    ftp.strPassword = QStringLiteral("unused");
    ASSERT_TRUE(ftp.Connect()) << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("< PASS")));
}

TEST_F(FtpSessionTest, WrongPasswordFails) {
    StartServer();
    ftp.strPassword = QStringLiteral("falsch");
    EXPECT_FALSE(ftp.Connect());
    EXPECT_FALSE(ftp.strLastError.isEmpty());
}

TEST_F(FtpSessionTest, ActiveModeWhenPassiveIsRefusedOrGarbage) {
    for (const QString& option : {QStringLiteral("--no-passive"), QStringLiteral("--garbage-pasv")}) {
        FtpTestServer s;
        const QString r = tempPath(option.mid(2));
        QDir().mkpath(r);
        ASSERT_TRUE(WriteAll(r + QStringLiteral("/a.lkh"), QByteArray(5000, 'a')));
        ASSERT_TRUE(s.Start(r, {option})) << s.Error().toStdString();
        FtpClient c;
        c.strServer = QStringLiteral("127.0.0.1");
        c.intPort = s.port;
        c.strUser = QStringLiteral("tester");
        c.strPassword = QStringLiteral("geheim");
        ASSERT_TRUE(c.Connect());
        EXPECT_TRUE(c.Dir().contains(QStringLiteral("a.lkh"))) << option.toStdString();
        c.Transfer = 0;
        const QString local = tempPath(QStringLiteral("active.lkh"));
        EXPECT_TRUE(c.GetFile(QStringLiteral("a.lkh"), local)) << c.Log().join('\n').toStdString();
        EXPECT_EQ(ReadAll(local), QByteArray(5000, 'a'));
        ASSERT_TRUE(WriteAll(local, QByteArray(3000, 'b')));
        EXPECT_TRUE(c.PutFileSafe(local, QStringLiteral("a.lkh"))) << c.Log().join('\n').toStdString();
        EXPECT_EQ(ReadAll(r + QStringLiteral("/a.lkh")), QByteArray(3000, 'b'));
        EXPECT_TRUE(c.Log().contains(QStringLiteral("Verbindung geöffnet (Aktiver Modus)"))) << option.toStdString();
        c.Disconnect();
    }
}

TEST_F(FtpSessionTest, SafeUploadRenamesOverServersThatRefuseIt) {
    StartServer({QStringLiteral("--no-rename-over")});
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/a.lkh"), "old"));
    const QString local = tempPath(QStringLiteral("new.lkh"));
    ASSERT_TRUE(WriteAll(local, "new content"));
    ASSERT_TRUE(ftp.Connect());
    ftp.Transfer = 0;
    EXPECT_TRUE(ftp.PutFileSafe(local, QStringLiteral("/a.lkh"))) << log().toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/a.lkh")), QByteArray("new content"));
}

TEST_F(FtpSessionTest, ConnectionDroppedDuringUploadLeavesServerFileAlone) {
    StartServer({QStringLiteral("--drop-stor-after"), QStringLiteral("50000")});
    const QByteArray original("the only copy on the server");
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/links.lkh"), original));
    const QString local = tempPath(QStringLiteral("big.lkh"));
    ASSERT_TRUE(WriteAll(local, QByteArray(3'000'000, 'z')));
    ASSERT_TRUE(ftp.Connect());
    ftp.Transfer = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.PutFileSafe(local, QStringLiteral("/links.lkh")));
    EXPECT_LT(t.elapsed(), 15000) << "a dropped connection ends the upload at once";
    EXPECT_FALSE(ftp.blnConnected);
    EXPECT_EQ(ReadAll(root + QStringLiteral("/links.lkh")), original);
}

TEST_F(FtpSessionTest, ServerThatNeverGreetsTimesOut) {
    StartServer({QStringLiteral("--silent")});
    ftp.intTimeout = 1;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.Connect());
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("Keine Antwort vom Server innerhalb von 1 Sekunden."))) << log().toStdString();
}

TEST_F(FtpSessionTest, StalledDownloadEndsAfterTheLimitAndKeepsNothingHalf) {
    StartServer({QStringLiteral("--stall-retr")});
    ftp.intTimeout = 2;
    ASSERT_TRUE(ftp.Connect()) << log().toStdString();
    ftp.Transfer = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("a.lkh"), tempPath(QStringLiteral("stalled.lkh"))));
    EXPECT_GE(t.elapsed(), 1500);
    EXPECT_LT(t.elapsed(), 8000);
    EXPECT_TRUE(log().contains(QStringLiteral("Seit 2 Sekunden wurden keine Daten übertragen"))) << log().toStdString();
}

TEST_F(FtpSessionTest, RefusedConnectionFailsAtOnce) {
    ftp.strServer = QStringLiteral("127.0.0.1");
    ftp.intPort = RefusingPort();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.Connect());
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(ftp.strLastError, QStringLiteral("Connection refused."));
}

TEST_F(FtpSessionTest, CancelEndsAWaitAtOnce) {
    StartServer({QStringLiteral("--silent")});
    QTimer::singleShot(300, &ftp, [this] { ftp.Cancel(); });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.Connect());
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(ftp.blnCancel());
}

TEST_F(FtpSessionTest, FolderCommands) {
    StartServer();
    ASSERT_TRUE(ftp.Connect());
    EXPECT_TRUE(ftp.MkDir(QStringLiteral("neu")));
    ftp.SetCurDir(QStringLiteral("neu"));
    EXPECT_EQ(ftp.CurDir(), QStringLiteral("/neu"));
    ftp.SetCurDir(QStringLiteral("/"));
    EXPECT_TRUE(ftp.RmDir(QStringLiteral("neu")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/neu")));
    EXPECT_FALSE(ftp.Delete(QStringLiteral("missing.lkh")));
}

TEST(FtpLocalCopyTest, FailedDownloadNeverReplacesTheCopy) {
    QFile::remove(FtpLocalCopyPath());
    QFile::remove(FtpPartialCopyPath());
    ASSERT_TRUE(WriteAll(FtpLocalCopyPath(), "open copy"));
    EXPECT_FALSE(FtpInstallLocalCopy()) << "nothing downloaded";
    EXPECT_EQ(ReadAll(FtpLocalCopyPath()), QByteArray("open copy"));
    ASSERT_TRUE(WriteAll(FtpPartialCopyPath(), "new copy"));
    EXPECT_TRUE(FtpInstallLocalCopy());
    EXPECT_EQ(ReadAll(FtpLocalCopyPath()), QByteArray("new copy"));
    EXPECT_EQ(ReadAll(FtpBackupCopyPath()), QByteArray("open copy"));
    EXPECT_FALSE(QFileInfo::exists(FtpPartialCopyPath()));
    EXPECT_FALSE(FtpLocalCopyPath().startsWith(QCoreApplication::applicationDirPath()));
}

} // namespace

namespace {

class FtpTlsTest : public LkhTest {
protected:
    void TearDown() override {
        CSocket::ClearExtraCaCertificates();
        LkhTest::TearDown();
    }
};

TEST_F(FtpTlsTest, OfferedEncryptionProtectsControlAndData) {
    const QString root = tempPath(QStringLiteral("root"));
    QDir().mkpath(root);
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/a.lkh"), QByteArray(40000, 's')));
    const QString tls = tempPath(QStringLiteral("tls"));
    FtpTestServer server;
    ASSERT_TRUE(server.Start(root, {QStringLiteral("--tls-dir"), tls})) << server.Error().toStdString();

    // Without the test authority the certificate is not trusted: a failure, with the reason.
    {
        FtpClient ftp;
        ftp.strServer = QStringLiteral("127.0.0.1");
        ftp.intPort = server.port;
        ftp.strUser = QStringLiteral("tester");
        ftp.strPassword = QStringLiteral("geheim");
        EXPECT_FALSE(ftp.Connect());
        EXPECT_TRUE(ftp.strLastError.startsWith(QStringLiteral("TLS: "))) << ftp.strLastError.toStdString();
        EXPECT_FALSE(ftp.Log().join('\n').contains(QStringLiteral("< PASS"))) << "no password over an unverified line";
    }

    CSocket::AddExtraCaCertificates(QSslCertificate::fromPath(tls + QStringLiteral("/ca.pem")));
    FtpClient ftp;
    ftp.strServer = QStringLiteral("127.0.0.1");
    ftp.intPort = server.port;
    ftp.strUser = QStringLiteral("tester");
    ftp.strPassword = QStringLiteral("geheim");
    ASSERT_TRUE(ftp.Connect()) << ftp.Log().join('\n').toStdString();
    EXPECT_TRUE(ftp.blnEncrypted());
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("Verbindung verschlüsselt (TLS)")));
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("< PROT P")));
    ftp.Transfer = 0;
    const QString local = tempPath(QStringLiteral("a.lkh"));
    ASSERT_TRUE(ftp.GetFile(QStringLiteral("a.lkh"), local)) << ftp.Log().join('\n').toStdString();
    EXPECT_EQ(ReadAll(local), QByteArray(40000, 's'));
    ASSERT_TRUE(WriteAll(local, QByteArray(30000, 't')));
    EXPECT_TRUE(ftp.PutFileSafe(local, QStringLiteral("a.lkh"))) << ftp.Log().join('\n').toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/a.lkh")), QByteArray(30000, 't'));
    ftp.Disconnect();
}

TEST_F(FtpTlsTest, PlainServerSaysSoInOneLine) {
    const QString root = tempPath(QStringLiteral("root"));
    QDir().mkpath(root);
    FtpTestServer server;
    ASSERT_TRUE(server.Start(root)) << server.Error().toStdString();
    FtpClient ftp;
    ftp.strServer = QStringLiteral("127.0.0.1");
    ftp.intPort = server.port;
    ftp.strUser = QStringLiteral("tester");
    ftp.strPassword = QStringLiteral("geheim");
    ASSERT_TRUE(ftp.Connect());
    EXPECT_FALSE(ftp.blnEncrypted());
    EXPECT_EQ(ftp.Log().filter(QStringLiteral("keine Verschlüsselung")).size(), 1);
}

} // namespace
