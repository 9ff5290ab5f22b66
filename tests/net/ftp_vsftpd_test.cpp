// The FTP client and lkh ftp-get/ftp-put against vsftpd, a server as users run it: files of
// every size arrive byte for byte, an address names its file relative to the login folder, and
// FTPS works with the right authority and is refused, never run plain, without it.

#include "FtpTestSupport.h"
#include "NetTestSupport.h"
#include "VsftpdTestSupport.h"
#include "net/FtpClient.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Fills the first size/4*4 bytes with random 32-bit words and sets each leftover tail byte to the
// low byte of its index, so 1000003 gives 1000000 random bytes plus bytes 1000000 to 1000002 set
// to char(index); a size of 0 writes nothing.
QByteArray RandomBytes(qsizetype size) {
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
    for (qsizetype i = size / 4 * 4; i < size; ++i)
        data[i] = char(i);
    return data;
}

// Every test here needs a local vsftpd; SetUp skips the test with the server's own reason when it
// cannot run.
class VsftpdTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        // An empty reason means the server is available; any other text becomes the skip message.
        const QString why = VsftpdServer::Unavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    // Starts the server; with blnTls FTPS, with blnChroot a session locked into its folder.
    void StartServer(bool blnTls = false, bool blnChroot = false) {
        ASSERT_TRUE(server.Start(tempPath(QStringLiteral("vsftpd")), blnTls, blnChroot))
            << server.Error().toStdString();
    }
    void SetUpClient(FtpClient& ftp) const {
        ftp.strServer = QStringLiteral("127.0.0.1");
        ftp.intPort = server.port;
        ftp.strUser = QLatin1String(VsftpdServer::strUser);
        ftp.strPassword = QLatin1String(VsftpdServer::strPassword);
        ftp.Transfer = 0;
    }
    QString Address(const QString& strPathPart) const {
        return QStringLiteral("ftp://%1@127.0.0.1:%2/%3")
            .arg(QLatin1String(VsftpdServer::strUser))
            .arg(server.port)
            .arg(strPathPart);
    }
    // A file in the login folder, written as the server would see it.
    void PutOnServer(const QString& relative, const QByteArray& data) const {
        // Writes straight into the server's folder on disk, bypassing FTP, so a test can fetch a
        // file it never uploaded.
        const QString path = server.strRoot + QLatin1Char('/') + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(WriteAll(path, data));
        // Hands the file's parent folder to the server account, so the session can read and
        // replace it.
        ASSERT_TRUE(VsftpdServer::GiveToAccount(QFileInfo(path).path()));
    }
    // Runs the lkh tool with LKH_FTP_PASSWORD set, since Address carries no password.
    CliResult Lkh(const QStringList& args) const {
        return RunLkh(args, {QStringLiteral("LKH_FTP_PASSWORD=") + QLatin1String(VsftpdServer::strPassword)});
    }

    // Not running until StartServer; its port, strRoot and strCaFile are read after that.
    VsftpdServer server;
};

// Sends each file up (safe upload) and fetches it back: both copies equal it byte for byte,
// and no temporary file stays behind on the server.
void RoundTrips(FtpClient& ftp, const QString& strRoot, const QString& strWork, bool blnEncrypted) {
    struct Row {
        const char* name;
        qsizetype size;
    };
    // The middle size is not a multiple of 4, so RandomBytes also fills 3 tail bytes; the empty
    // file checks that a zero-length transfer still creates both copies.
    const QList<Row> rows = {{"empty", 0}, {"one odd block", 1000 * 1000 + 3}, {"10 MB", 10 * 1000 * 1000}};
    ASSERT_TRUE(ftp.Connect()) << ftp.strLastError.toStdString();
    // Connect starts in ASCII mode; store files go binary, as the main window sends them.
    ftp.Transfer = 0;
    // Checks that the session's encryption matches the caller's expectation, so a TLS test cannot
    // pass over a plain connection.
    EXPECT_EQ(ftp.blnEncrypted(), blnEncrypted);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray data = RandomBytes(row.size);
        // E.g. size 1000003 gives up-1000003.lkh locally, stores/up-1000003.lkh on the server and
        // back-up-1000003.lkh as the fetched copy.
        const QString name = QStringLiteral("up-%1.lkh").arg(row.size);
        const QString source = strWork + QLatin1Char('/') + name;
        const QString back = strWork + QStringLiteral("/back-") + name;
        ASSERT_TRUE(WriteAll(source, data));
        ASSERT_TRUE(ftp.PutFileSafe(source, QStringLiteral("stores/") + name)) << ftp.strLastError.toStdString();
        // Reads the server's copy from disk, so an upload fault is told apart from a download
        // fault.
        EXPECT_TRUE(ReadAll(strRoot + QStringLiteral("/stores/") + name) == data) << "the server's copy differs";
        // On failure, also prints the client's log, one entry per line, to show the command
        // exchange.
        ASSERT_TRUE(ftp.GetFile(QStringLiteral("stores/") + name, back)) << ftp.strLastError.toStdString() << "\n" << ftp.Log().join(QLatin1Char(10)).toStdString();
        // Checking the size first gives a readable message when data is cut short, before the byte
        // comparison.
        EXPECT_EQ(QFileInfo(back).size(), row.size);
        EXPECT_TRUE(ReadAll(back) == data) << "the fetched copy differs";
    }
    // Hidden files are counted too, so any extra file left in stores beside the three uploads,
    // dot-named or not, raises the count above the number of rows.
    EXPECT_EQ(QDir(strRoot + QStringLiteral("/stores")).entryList(QDir::Files | QDir::Hidden).size(), rows.size())
        << QDir(strRoot + QStringLiteral("/stores"))
               .entryList(QDir::Files | QDir::Hidden)
               .join(QLatin1Char(' '))
               .toStdString();
    ftp.Disconnect();
}

TEST_F(VsftpdTest, PlainFilesArriveByteForByte) {
    StartServer();
    // The stores folder must exist and belong to the account before the client can upload into it.
    ASSERT_TRUE(QDir().mkpath(server.strRoot + QStringLiteral("/stores")));
    ASSERT_TRUE(VsftpdServer::GiveToAccount(server.strRoot + QStringLiteral("/stores")));
    FtpClient ftp;
    SetUpClient(ftp);
    RoundTrips(ftp, server.strRoot, dir().path(), false);
    // At least one STOR per row must show in the server's command log, proving the data went over
    // FTP.
    EXPECT_TRUE(server.Commands().filter(QStringLiteral("STOR ")).size() >= 3)
        << server.Commands().join(QLatin1Char('|')).toStdString();
}

TEST_F(VsftpdTest, AddressesNameFilesRelativeToTheLoginFolder) {
    // Once with the session seeing the whole machine (the login folder is deep inside it), once
    // locked into its login folder (which is "/" there).
    for (const bool blnChroot : {false, true}) {
        SCOPED_TRACE(blnChroot ? "chroot" : "no chroot");
        // A separate server and temporary folder for each mode, so the chroot setting of one does
        // not carry over to the other.
        VsftpdServer fresh;
        ASSERT_TRUE(
            fresh.Start(tempPath(blnChroot ? QStringLiteral("chroot") : QStringLiteral("open")), false, blnChroot))
            << fresh.Error().toStdString();
        const QString root = fresh.strRoot;
        const QByteArray content = "the store in the login folder";
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/stores")));
        ASSERT_TRUE(WriteAll(root + QStringLiteral("/stores/links.lkh"), content));
        ASSERT_TRUE(VsftpdServer::GiveToAccount(root + QStringLiteral("/stores")));
        const QString base =
            QStringLiteral("ftp://%1@127.0.0.1:%2/").arg(QLatin1String(VsftpdServer::strUser)).arg(fresh.port);

        // The parsed address supplies server, port, user and the remote file relative to the login
        // folder; the password is set apart from the address.
        const auto address = ParseFtpAddress(base + QStringLiteral("stores/links.lkh"));
        ASSERT_TRUE(address.has_value());
        FtpClient ftp;
        ftp.strServer = address->strServer;
        ftp.intPort = address->intPort;
        ftp.strUser = address->strUser;
        ftp.strPassword = QLatin1String(VsftpdServer::strPassword);
        ASSERT_TRUE(ftp.Connect()) << ftp.strLastError.toStdString();
        ftp.Transfer = 0;
        const QString local = tempPath(QStringLiteral("fetched.lkh"));
        EXPECT_TRUE(ftp.GetFile(address->strRemoteFile, local)) << ftp.strLastError.toStdString();
        EXPECT_EQ(ReadAll(local), content);
        QFile::remove(local);

        // The folder browser shows the server's absolute folders; an address written for a file
        // picked there reaches the same file, in the absolute form and in the short one.
        const QString folder = ftp.CurDir();
        EXPECT_EQ(folder, blnChroot ? QStringLiteral("/") : root);
        // Adds a slash only when missing: "/" gives /stores/links.lkh, and a root of /tmp/open
        // gives /tmp/open/stores/links.lkh.
        const QString picked = (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) +
                               QStringLiteral("stores/links.lkh");
        // AddressPath turns the absolute pick into the login-relative path, so both modes write
        // the same short address.
        EXPECT_EQ(FtpAddressText(QStringLiteral("127.0.0.1"), fresh.port, ftp.AddressPath(picked)),
                  QStringLiteral("ftp://127.0.0.1:%1/stores/links.lkh").arg(fresh.port));
        // Each form is written as text, parsed back and fetched, so both the absolute and the
        // short address must survive the round trip.
        for (const QString& path : {picked, ftp.AddressPath(picked)}) {
            const QString written = FtpAddressText(QStringLiteral("127.0.0.1"), fresh.port, path);
            const auto again = ParseFtpAddress(written);
            ASSERT_TRUE(again.has_value()) << written.toStdString();
            EXPECT_TRUE(ftp.GetFile(again->strRemoteFile, local))
                << written.toStdString() << ": " << ftp.strLastError.toStdString();
            EXPECT_EQ(ReadAll(local), content) << written.toStdString();
            QFile::remove(local);
        }
        // Only in the open session does the server see root under its real path, so only there can
        // the absolute address reach the file.
        if (!blnChroot) {
            // The absolute form of the same file, written by hand.
            const auto absolute =
                ParseFtpAddress(base + QStringLiteral("%2F") + root.mid(1) + QStringLiteral("/stores/links.lkh"));
            ASSERT_TRUE(absolute.has_value());
            EXPECT_TRUE(ftp.GetFile(absolute->strRemoteFile, local)) << ftp.strLastError.toStdString();
            EXPECT_EQ(ReadAll(local), content);
            QFile::remove(local);
        }
        ftp.Disconnect();

        // The tool, both ways.
        const QString cliLocal = tempPath(QStringLiteral("cli.lkh"));
        // The tool fetches and then overwrites the same store; 179 checks the server's disk copy,
        // not a second download.
        const CliResult get = RunLkh({QStringLiteral("ftp-get"), base + QStringLiteral("stores/links.lkh"), cliLocal},
                                     {QStringLiteral("LKH_FTP_PASSWORD=") + QLatin1String(VsftpdServer::strPassword)});
        EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
        EXPECT_EQ(ReadAll(cliLocal), content);
        ASSERT_TRUE(WriteAll(cliLocal, "changed by the tool"));
        const CliResult put = RunLkh({QStringLiteral("ftp-put"), cliLocal, base + QStringLiteral("stores/links.lkh")},
                                     {QStringLiteral("LKH_FTP_PASSWORD=") + QLatin1String(VsftpdServer::strPassword)});
        EXPECT_EQ(put.exitCode, 0) << put.err.toStdString();
        EXPECT_EQ(ReadAll(root + QStringLiteral("/stores/links.lkh")), QByteArray("changed by the tool"));
        QFile::remove(cliLocal);
    }
}

TEST_F(VsftpdTest, EncryptedWithTheTestAuthority) {
    StartServer(true);
    ASSERT_TRUE(QDir().mkpath(server.strRoot + QStringLiteral("/stores")));
    ASSERT_TRUE(VsftpdServer::GiveToAccount(server.strRoot + QStringLiteral("/stores")));
    FtpClient ftp;
    SetUpClient(ftp);
    // Trusts only the test server's own authority for this client.
    ftp.trust.strCaFile = server.strCaFile;
    RoundTrips(ftp, server.strRoot, dir().path(), true);
    // A successful TLS run must leave no error kind behind.
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::None);

    const QString local = tempPath(QStringLiteral("cli.lkh"));
    PutOnServer(QStringLiteral("stores/links.lkh"), "encrypted store");
    // The tool gets the same authority through --ca-file; without it the certificate would be
    // refused, as the next test shows.
    const CliResult get = Lkh({QStringLiteral("ftp-get"), Address(QStringLiteral("stores/links.lkh")), local,
                               QStringLiteral("--ca-file"), server.strCaFile});
    EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
    EXPECT_EQ(ReadAll(local), QByteArray("encrypted store"));
}

TEST_F(VsftpdTest, UntrustedCertificateIsRefusedNeverPlain) {
    StartServer(true);
    PutOnServer(QStringLiteral("links.lkh"), "secret store");
    // Even with unencrypted connections allowed, a certificate that is not trusted ends the
    // session: the password never goes out in the clear.
    FtpClient ftp;
    SetUpClient(ftp);
    // Plain connections are allowed here, so a refusal can only come from the certificate check,
    // not from a plain-only policy.
    ftp.blnAllowPlain = true;
    const QString local = tempPath(QStringLiteral("links.lkh"));
    // The && stops after a failed Connect; either failure passes, but no file may appear.
    EXPECT_FALSE(ftp.Connect() && ftp.GetFile(QStringLiteral("links.lkh"), local));
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Certificate) << ftp.strLastError.toStdString();
    // The trust problem records the port and a non-empty fingerprint, which the message built by
    // CurlTrustMessage must begin with.
    const CurlTrustProblem problem = ftp.LastTrustProblem();
    EXPECT_TRUE(problem.blnPresent);
    EXPECT_EQ(problem.intPort, server.port);
    EXPECT_FALSE(problem.strFingerprint.isEmpty());
    EXPECT_TRUE(ftp.strLastError.startsWith(CurlTrustMessage(problem))) << ftp.strLastError.toStdString();
    EXPECT_TRUE(ftp.strLastError.startsWith(
        QStringLiteral("Dem Zertifikat des Servers 127.0.0.1:%1 wird nicht vertraut").arg(server.port)))
        << ftp.strLastError.toStdString();
    EXPECT_FALSE(QFileInfo::exists(local));
    ftp.Disconnect();

    // The tool, given no --ca-file, must fail with exit code 1 and the same refusal text.
    const CliResult get = Lkh({QStringLiteral("ftp-get"), Address(QStringLiteral("links.lkh")), local});
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_TRUE(get.err.contains(QStringLiteral("wird nicht vertraut"))) << get.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(local));

    const QStringList commands = server.Commands();
    // No USER or PASS may reach the server at all, while the AUTH entry shows the client asked for
    // TLS first.
    EXPECT_EQ(commands.filter(QRegularExpression(QStringLiteral("^(USER|PASS) "))), QStringList())
        << "logged in without encryption: " << commands.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(commands.filter(QStringLiteral("AUTH ")).isEmpty()) << commands.join(QLatin1Char('|')).toStdString();
}

} // namespace
