// The FTP client: listing parsing, and whole sessions against the loopback server (one login for
// a series of calls, paths relative to the login folder, safe upload, dropped, aborted and
// stalled transfers, limits, encryption and what each failure tells the user).

#include "FtpTestSupport.h"
#include "NetTestSupport.h"
#include "net/FtpClient.h"
#include "net/FtpListing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace {

// Only lines starting "< PASS " are masked, with one star per character after the command. "a b"
// has 3 characters, giving "***", and an empty password stays empty. USER lines and lines starting
// "> " stay as they are.
TEST(FtpParseTest, PasswordIsMaskedWithItsLength) {
    EXPECT_EQ(FtpClient::MaskLogLine(QStringLiteral("< PASS geheim")), QStringLiteral("< PASS ******"));
    EXPECT_EQ(FtpClient::MaskLogLine(QStringLiteral("< PASS a b")), QStringLiteral("< PASS ***"));
    EXPECT_EQ(FtpClient::MaskLogLine(QStringLiteral("< PASS ")), QStringLiteral("< PASS "));
    EXPECT_EQ(FtpClient::MaskLogLine(QStringLiteral("< USER geheim")), QStringLiteral("< USER geheim"));
    EXPECT_EQ(FtpClient::MaskLogLine(QStringLiteral("> PASS geheim")), QStringLiteral("> PASS geheim"));
}

// ParseFtpListLine takes one listing line in Unix or DOS form. It returns the name and whether the
// entry is a folder, or nothing for lines that are not entries.
TEST(FtpListingTest, UnixAndDosLines) {
    struct Row {
        const char* name;
        QString line;
        std::optional<QString> entry; // nullopt: no row
        bool folder;
    };
    // Names keep inner spaces, including doubled ones. A link's name is the part before " -> ",
    // and a trailing CR is dropped. "." and "..", the "total" line, lines missing the name and
    // blank lines give no entry.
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

// Lines that do not parse are skipped rather than ending the parse. Here 4 CRLF lines give 2
// entries, in listing order.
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

// Each test calls StartServer first. It creates root with an empty "sub folder", starts the
// loopback server there and points ftp at it; until then ftp has no server set.
class FtpSessionTest : public LkhTest {
protected:
    void StartServer(const QStringList& args = {}) {
        root = tempPath(QStringLiteral("root"));
        QDir().mkpath(root + QStringLiteral("/sub folder"));
        ASSERT_TRUE(server.Start(root, args)) << server.Error().toStdString();
        SetUp(ftp, server.port);
    }
    // A static helper, so tests can set up a second client against another server the same way.
    static void SetUp(FtpClient& c, int port) {
        c.strServer = QStringLiteral("127.0.0.1");
        c.intPort = port;
        c.strUser = QStringLiteral("tester");
        c.strPassword = QStringLiteral("geheim");
    }
    QString log() const { return ftp.Log().join(QLatin1Char('\n')); }
    // The names are sorted so a comparison does not depend on the order the server lists them in.
    QStringList names(const QString& listing) const {
        QStringList result;
        for (const auto& e : ParseFtpListing(listing))
            result << e.strName;
        result.sort();
        return result;
    }

    FtpTestServer server;
    FtpClient ftp;
    QString root;
};

// One Connect serves a listing, a download and a safe upload; the log then shows a single USER, a
// single TYPE I, and QUIT on Disconnect.
TEST_F(FtpSessionTest, CallsInARowShareOneLogin) {
    StartServer();
    const QByteArray content(2500, 'x');
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/links.lkh"), content));
    QList<QPair<qint64, qint64>> progress;
    // Progress reports (bytes done, total). Only the last report of each transfer is checked,
    // which must equal the file size.
    QObject::connect(&ftp, &FtpClient::Progress, [&](qint64 done, qint64 total) { progress << qMakePair(done, total); });
    ASSERT_TRUE(ftp.Connect()) << log().toStdString();
    EXPECT_TRUE(ftp.blnConnected);
    // In the log, lines from the server start with "> " and lines the client sent start with "< ".
    // The greeting must appear exactly once.
    EXPECT_EQ(ftp.Log().count(QStringLiteral("> 220 Willkommen")), 1);
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("< PASS ******")));
    EXPECT_FALSE(log().contains(QStringLiteral("geheim")));
    // Without a home option the login folder is the server root.
    EXPECT_EQ(ftp.CurDir(), QStringLiteral("/"));

    EXPECT_EQ(names(ftp.Dir()), (QStringList{QStringLiteral("links.lkh"), QStringLiteral("sub folder")}));
    // The listing's data connection was opened in passive mode with EPSV.
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("< EPSV")));

    // 0 selects binary transfers, so byte counts match the files exactly.
    ftp.Transfer = 0;
    const QString local = tempPath(QStringLiteral("copy.lkh"));
    ASSERT_TRUE(ftp.GetFile(QStringLiteral("/links.lkh"), local)) << log().toStdString();
    EXPECT_EQ(ReadAll(local), content);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), qMakePair(qint64(2500), qint64(2500)));

    const QByteArray changed(70000, 'y');
    ASSERT_TRUE(WriteAll(local, changed));
    // The content goes first to a temporary file and then replaces the target. Afterwards no
    // "links.lkh.upload.tmp" may remain.
    ASSERT_TRUE(ftp.PutFileSafe(local, QStringLiteral("/links.lkh"))) << log().toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/links.lkh")), changed);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/links.lkh.upload.tmp")));
    EXPECT_EQ(progress.last(), qMakePair(qint64(70000), qint64(70000)));
    // A second transfer of the same type on the same connection sends no TYPE again.
    EXPECT_EQ(ftp.Log().count(QStringLiteral("< TYPE I")), 1);
    EXPECT_EQ(ftp.Log().count(QStringLiteral("< USER tester")), 1) << log().toStdString();
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::None);

    ftp.Disconnect();
    EXPECT_FALSE(ftp.blnConnected);
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("< QUIT")));
}

// The "nopass" user needs no PASS. Even with strPassword set, the client must log in with USER
// alone.
TEST_F(FtpSessionTest, UserWithoutPasswordLogsInWithUserAlone) {
    StartServer();
    ftp.strUser = QStringLiteral("nopass");
    ftp.strPassword = QStringLiteral("unused");
    ASSERT_TRUE(ftp.Connect()) << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("< PASS")));
}

TEST_F(FtpSessionTest, WrongPasswordIsALoginFailure) {
    StartServer();
    ftp.strPassword = QStringLiteral("falsch");
    EXPECT_FALSE(ftp.Connect());
    // A refused password is the Login kind, and the message ends with the server's reply in
    // parentheses, starting "(530 ".
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Login);
    EXPECT_TRUE(ftp.strLastError.startsWith(
        QStringLiteral("Anmeldung fehlgeschlagen: Der Server hat Benutzername oder Kennwort abgelehnt. (530 ")))
        << ftp.strLastError.toStdString();
    EXPECT_FALSE(ftp.blnConnected);
}

// The server puts the user in a home folder below its root: an address path starts there, an
// encoded slash at the root, and a path the folder browser showed comes back as the same file.
TEST_F(FtpSessionTest, PathsStartInTheLoginFolder) {
    // The server logs the user in at home/tester. The folder is created right after the start,
    // before Connect asks for it.
    StartServer({QStringLiteral("--home"), QStringLiteral("home/tester")});
    QDir().mkpath(root + QStringLiteral("/home/tester"));
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/links.lkh"), "at the root"));
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/home/tester/links.lkh"), "at home"));
    ASSERT_TRUE(ftp.Connect()) << log().toStdString();
    EXPECT_EQ(ftp.CurDir(), QStringLiteral("/home/tester"));
    ftp.Transfer = 0;
    const QString local = tempPath(QStringLiteral("copy.lkh"));

    struct Row {
        QString address;
        QByteArray content;
    };
    // A plain path starts in the login folder, while a path after "%2F" starts at the server root.
    // The first and third rows therefore reach the same file.
    const QList<Row> rows = {
        {QStringLiteral("ftp://127.0.0.1:%1/links.lkh"), "at home"},
        {QStringLiteral("ftp://127.0.0.1:%1/%2Flinks.lkh"), "at the root"},
        {QStringLiteral("ftp://127.0.0.1:%1/%2Fhome/tester/links.lkh"), "at home"},
    };
    for (const Row& row : rows) {
        const auto address = ParseFtpAddress(row.address.arg(server.port));
        ASSERT_TRUE(address) << row.address.toStdString();
        ASSERT_TRUE(ftp.GetFile(address->strRemoteFile, local)) << log().toStdString();
        EXPECT_EQ(ReadAll(local), row.content) << row.address.toStdString();
    }

    // The browser walks up from the login folder and picks the file at the root.
    ftp.SetCurDir(QStringLiteral("/home/tester/.."));
    // "/home/tester/.." leads to "/home", and ".." from there leads to "/".
    ftp.SetCurDir(QStringLiteral(".."));
    EXPECT_EQ(ftp.CurDir(), QStringLiteral("/"));
    EXPECT_TRUE(names(ftp.Dir()).contains(QStringLiteral("links.lkh")));
    // CurDir "/" plus "links.lkh" gives "/links.lkh". FtpAddressText writes that leading slash as
    // "%2F", so the address parses back to the root file.
    const QString picked = ftp.CurDir() + QStringLiteral("links.lkh");
    const QString address = FtpAddressText(ftp.strServer, ftp.intPort, picked);
    EXPECT_EQ(address, QStringLiteral("ftp://127.0.0.1:%1/%2Flinks.lkh").arg(server.port));
    ASSERT_TRUE(ftp.GetFile(ParseFtpAddress(address)->strRemoteFile, local));
    EXPECT_EQ(ReadAll(local), QByteArray("at the root"));

    // A file below the login folder gets the shorter, relative address.
    EXPECT_EQ(ftp.LoginFolder(), QStringLiteral("/home/tester"));
    // The login folder is stripped only at a folder boundary. "/home/tester2/a.lkh" is not below
    // "/home/tester" and stays absolute, as does "/links.lkh".
    EXPECT_EQ(ftp.AddressPath(QStringLiteral("/home/tester/sub/a.lkh")), QStringLiteral("sub/a.lkh"));
    EXPECT_EQ(ftp.AddressPath(QStringLiteral("/home/tester2/a.lkh")), QStringLiteral("/home/tester2/a.lkh"));
    EXPECT_EQ(ftp.AddressPath(QStringLiteral("/links.lkh")), QStringLiteral("/links.lkh"));
    EXPECT_EQ(ftp.AddressPath(QStringLiteral("/home/tester/links.lkh")), QStringLiteral("links.lkh"));
    ASSERT_TRUE(ftp.GetFile(ftp.AddressPath(QStringLiteral("/home/tester/links.lkh")), local));
    EXPECT_EQ(ReadAll(local), QByteArray("at home"));

    // Relative paths keep starting in the login folder wherever the browser stands.
    ASSERT_TRUE(WriteAll(local, "sent home"));
    // The browser now stands at "/", yet the relative "links.lkh" still goes to /home/tester; the
    // root copy stays as it was.
    EXPECT_TRUE(ftp.PutFileSafe(local, QStringLiteral("links.lkh"))) << log().toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/home/tester/links.lkh")), QByteArray("sent home"));
    EXPECT_EQ(ReadAll(root + QStringLiteral("/links.lkh")), QByteArray("at the root"));
    EXPECT_TRUE(ftp.MkDir(QStringLiteral("neu")));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/home/tester/neu")).isDir());
    EXPECT_EQ(ftp.Log().count(QStringLiteral("< USER tester")), 1);
}

// Each option gets its own server and client. With passive mode refused, or its reply unusable,
// listing, download and safe upload still work. The note "im aktiven Modus" is logged exactly once
// per session.
TEST_F(FtpSessionTest, ActiveModeWhenPassiveIsRefusedOrGarbage) {
    for (const QString& option : {QStringLiteral("--no-passive"), QStringLiteral("--garbage-pasv")}) {
        FtpTestServer s;
        // mid(2) drops the leading "--", giving folder names such as "no-passive" and
        // "garbage-pasv".
        const QString r = tempPath(option.mid(2));
        QDir().mkpath(r);
        ASSERT_TRUE(WriteAll(r + QStringLiteral("/a.lkh"), QByteArray(5000, 'a')));
        ASSERT_TRUE(s.Start(r, {option})) << s.Error().toStdString();
        FtpClient c;
        SetUp(c, s.port);
        ASSERT_TRUE(c.Connect());
        EXPECT_TRUE(c.Dir().contains(QStringLiteral("a.lkh"))) << option.toStdString();
        c.Transfer = 0;
        const QString local = tempPath(QStringLiteral("active.lkh"));
        EXPECT_TRUE(c.GetFile(QStringLiteral("a.lkh"), local)) << c.Log().join('\n').toStdString();
        EXPECT_EQ(ReadAll(local), QByteArray(5000, 'a'));
        ASSERT_TRUE(WriteAll(local, QByteArray(3000, 'b')));
        EXPECT_TRUE(c.PutFileSafe(local, QStringLiteral("a.lkh"))) << c.Log().join('\n').toStdString();
        EXPECT_EQ(ReadAll(r + QStringLiteral("/a.lkh")), QByteArray(3000, 'b'));
        EXPECT_EQ(c.Log().filter(QStringLiteral("im aktiven Modus")).size(), 1) << option.toStdString();
        c.Disconnect();
    }
}

// The server refuses to rename onto an existing file. The safe upload must still end with the new
// content in place and no temporary file left.
TEST_F(FtpSessionTest, SafeUploadRenamesOverServersThatRefuseIt) {
    StartServer({QStringLiteral("--no-rename-over")});
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/a.lkh"), "old"));
    const QString local = tempPath(QStringLiteral("new.lkh"));
    ASSERT_TRUE(WriteAll(local, "new content"));
    ASSERT_TRUE(ftp.Connect());
    ftp.Transfer = 0;
    EXPECT_TRUE(ftp.PutFileSafe(local, QStringLiteral("/a.lkh"))) << log().toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/a.lkh")), QByteArray("new content"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a.lkh.upload.tmp")));
}

// The server goes away in the middle of a safe upload: the message names the loss (not the
// server's "150" before it), the target stays, and the half file goes over a new login.
TEST_F(FtpSessionTest, ConnectionDroppedDuringUploadLeavesServerFileAlone) {
    // The server drops the connection after 50,000 of the 3,000,000 bytes, well before the upload
    // could finish.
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
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::ConnectionLost);
    EXPECT_TRUE(ftp.strLastError.startsWith(QStringLiteral("Die Verbindung zum Server ist während der Übertragung abgebrochen.")))
        << ftp.strLastError.toStdString();
    // The server's "150" reply that opened the transfer must not become the reported reason.
    EXPECT_FALSE(ftp.strLastError.contains(QStringLiteral("150"))) << ftp.strLastError.toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/links.lkh")), original);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/links.lkh.upload.tmp"))) << log().toStdString();
    // The control connection was lost with the data, so removing the temporary file took a second
    // USER.
    EXPECT_EQ(ftp.Log().count(QStringLiteral("< USER tester")), 2) << "the clean-up needed a new login";
}

TEST_F(FtpSessionTest, HalfFileThatCannotBeRemovedIsNamed) {
    // As above, but the second login is refused. The temporary file stays, and the message names
    // it by its full remote path.
    StartServer({QStringLiteral("--drop-stor-after"), QStringLiteral("50000"), QStringLiteral("--refuse-after-drop")});
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/links.lkh"), "old"));
    const QString local = tempPath(QStringLiteral("big.lkh"));
    ASSERT_TRUE(WriteAll(local, QByteArray(3'000'000, 'z')));
    ASSERT_TRUE(ftp.Connect());
    ftp.Transfer = 0;
    EXPECT_FALSE(ftp.PutFileSafe(local, QStringLiteral("/links.lkh")));
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::ConnectionLost);
    EXPECT_TRUE(ftp.strLastError.startsWith(QStringLiteral("Die Verbindung zum Server ist während der Übertragung abgebrochen.")));
    EXPECT_TRUE(ftp.strLastError.endsWith(QStringLiteral(" Die unvollständige Datei /links.lkh.upload.tmp liegt noch auf dem Server.")))
        << ftp.strLastError.toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/links.lkh")), QByteArray("old"));
}

// The server gives up on a STOR and says so ("451") while the session stays: later replies
// still belong to their commands.
TEST_F(FtpSessionTest, RepliesStayInStepAfterAnAbortedUpload) {
    // The server answers the STOR with 451 after 50,000 bytes but keeps the session. Every
    // following command must then get its own reply: the listing, MkDir, the 550 for DELE, and a
    // new safe upload.
    StartServer({QStringLiteral("--abort-stor-after"), QStringLiteral("50000")});
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/links.lkh"), "old"));
    const QString local = tempPath(QStringLiteral("big.lkh"));
    ASSERT_TRUE(WriteAll(local, QByteArray(3'000'000, 'z')));
    ASSERT_TRUE(ftp.Connect());
    ftp.Transfer = 0;
    EXPECT_FALSE(ftp.PutFileSafe(local, QStringLiteral("/links.lkh")));
    EXPECT_NE(ftp.LastErrorKind(), FtpErrorKind::None) << log().toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/links.lkh")), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/links.lkh.upload.tmp"))) << log().toStdString();

    EXPECT_EQ(names(ftp.Dir()), (QStringList{QStringLiteral("links.lkh"), QStringLiteral("sub folder")})) << log().toStdString();
    EXPECT_TRUE(ftp.MkDir(QStringLiteral("neu")));
    // RemoteMissing here shows that the 550 was paired with this DELE rather than with an earlier
    // reply still waiting.
    EXPECT_FALSE(ftp.Delete(QStringLiteral("missing.lkh")));
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::RemoteMissing);
    ASSERT_TRUE(WriteAll(local, "small"));
    EXPECT_TRUE(ftp.PutFileSafe(local, QStringLiteral("links.lkh"))) << log().toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/links.lkh")), QByteArray("small"));
}

TEST_F(FtpSessionTest, FullServerDiskIsNamedAndTheTargetStays) {
    // A 552 reply maps to RemoteDiskFull. The message is the German text followed by the server's
    // whole reply in parentheses.
    StartServer({QStringLiteral("--disk-full")});
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/links.lkh"), "old"));
    const QString local = tempPath(QStringLiteral("new.lkh"));
    ASSERT_TRUE(WriteAll(local, QByteArray(10000, 'n')));
    ASSERT_TRUE(ftp.Connect());
    ftp.Transfer = 0;
    EXPECT_FALSE(ftp.PutFileSafe(local, QStringLiteral("links.lkh")));
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::RemoteDiskFull);
    EXPECT_EQ(ftp.strLastError, QStringLiteral("Auf dem Server ist kein Platz mehr frei. (552 No space left on the device.)"));
    EXPECT_EQ(ReadAll(root + QStringLiteral("/links.lkh")), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/links.lkh.upload.tmp")));
    // With the session intact, the temporary file is removed on the same connection, so USER
    // appears once.
    EXPECT_EQ(ftp.Log().count(QStringLiteral("< USER tester")), 1) << "the half file goes on the same connection";
}

// The server accepts the connection but never sends its greeting. With intTimeout = 1 the wait
// ends well under 5 s, and the message states the 1 second.
TEST_F(FtpSessionTest, ServerThatNeverGreetsTimesOut) {
    StartServer({QStringLiteral("--silent")});
    ftp.intTimeout = 1;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.Connect());
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Connection);
    EXPECT_TRUE(ftp.strLastError.startsWith(QStringLiteral("Der Server 127.0.0.1:%1 ist nicht erreichbar. Keine Antwort vom Server innerhalb von 1 Sekunden.")
                                                .arg(server.port)))
        << ftp.strLastError.toStdString();
}

// The server sends a few bytes of a.lkh and then nothing more. With intLowSpeedSeconds = 2 the
// download ends as a Limit failure and no local file remains.
TEST_F(FtpSessionTest, StalledDownloadEndsAfterTheLimitAndKeepsNothingHalf) {
    StartServer({QStringLiteral("--stall-retr")});
    ftp.intLowSpeedSeconds = 2;
    ASSERT_TRUE(ftp.Connect()) << log().toStdString();
    ftp.Transfer = 0;
    const QString local = tempPath(QStringLiteral("stalled.lkh"));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("a.lkh"), local));
    // libcurl measures the speed over the last seconds, so the ten bytes that came delay the end.
    EXPECT_GE(t.elapsed(), 1500);
    EXPECT_LT(t.elapsed(), 12000);
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Limit);
    EXPECT_EQ(ftp.strLastError, QStringLiteral("Die Übertragung wurde abgebrochen: seit 2 Sekunden kommen keine Daten mehr an."));
    EXPECT_FALSE(QFileInfo::exists(local));
}

// 12 small files, big.lkh and "sub folder" make 14 entries. Each lowered limit must give an empty
// result and a Limit error. The listing message names 10 MB and 100.000 entries whatever the
// limits are set to.
TEST_F(FtpSessionTest, ListingAndDownloadLimits) {
    StartServer();
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(WriteAll(root + QStringLiteral("/f%1.lkh").arg(i), "x"));
    // 3 * 1024 * 1024 / 2 = 1,572,864 bytes, which is above the 1,048,576-byte limit set below.
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/big.lkh"), QByteArray(3 * 1024 * 1024 / 2, 'b')));
    ASSERT_TRUE(ftp.Connect());
    ftp.intMaxListingEntries = 10;
    EXPECT_EQ(ftp.Dir(), QString());
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Limit);
    EXPECT_EQ(ftp.strLastError, QStringLiteral("Die Übertragung wurde abgebrochen: die Liste des Ordners ist größer als 10 MB oder hat mehr als 100.000 Einträge."));
    ftp.intMaxListingEntries = 100000;
    ftp.lngMaxListingBytes = 100;
    EXPECT_EQ(ftp.Dir(), QString());
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Limit);
    ftp.lngMaxListingBytes = 10 * 1000 * 1000;
    // With both listing limits back to generous values, the full listing of 14 entries comes
    // through.
    EXPECT_EQ(names(ftp.Dir()).size(), 14);

    ftp.Transfer = 0;
    ftp.lngMaxDownloadBytes = 1024 * 1024;
    const QString local = tempPath(QStringLiteral("big.lkh"));
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("big.lkh"), local));
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Limit);
    EXPECT_EQ(ftp.strLastError, QStringLiteral("Die Übertragung wurde abgebrochen: die Datei ist größer als 1 MB (Einstellung FTPMaxDownloadMB)."));
    EXPECT_FALSE(QFileInfo::exists(local));
    // GetString applies the same download limit and returns an empty string when it is hit.
    EXPECT_EQ(ftp.GetString(QStringLiteral("big.lkh")), QString());
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Limit);
}

// No server is started here. Connecting to this port must fail as a Connection error within 5 s,
// with the host:port in the message.
TEST_F(FtpSessionTest, RefusedConnectionFailsAtOnce) {
    ftp.strServer = QStringLiteral("127.0.0.1");
    ftp.intPort = RefusingPort();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.Connect());
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Connection);
    EXPECT_TRUE(ftp.strLastError.startsWith(QStringLiteral("Der Server 127.0.0.1:%1 ist nicht erreichbar. ").arg(ftp.intPort)))
        << ftp.strLastError.toStdString();
}

TEST_F(FtpSessionTest, CancelEndsAWaitAtOnce) {
    StartServer({QStringLiteral("--silent")});
    // The single shot runs on ftp's thread while Connect waits for the greeting. Connect must
    // process events for the Cancel to reach it.
    QTimer::singleShot(300, &ftp, [this] { ftp.Cancel(); });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.Connect());
    EXPECT_LT(t.elapsed(), 5000);
    // The cancel flag stays set after the call, and the failure is reported as Cancelled with its
    // own short message.
    EXPECT_TRUE(ftp.blnCancel());
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Cancelled);
    EXPECT_EQ(ftp.strLastError, QStringLiteral("Die Übertragung wurde abgebrochen."));
}

TEST_F(FtpSessionTest, CancelEndsADownloadAndKeepsNothingHalf) {
    StartServer({QStringLiteral("--stall-retr")});
    ASSERT_TRUE(ftp.Connect());
    const QString local = tempPath(QStringLiteral("cancelled.lkh"));
    // Cancel arrives 500 ms into a stalled download. The call must return within 3 s, drop the
    // connection, and leave no local file.
    QTimer::singleShot(500, &ftp, [this] { ftp.Cancel(); });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("a.lkh"), local));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Cancelled);
    EXPECT_FALSE(ftp.blnConnected);
    EXPECT_FALSE(QFileInfo::exists(local));
}

// Folder commands resolve relative paths against the current folder. A failed change of folder
// keeps the previous one, and Rename can move a file into another folder.
TEST_F(FtpSessionTest, FolderCommands) {
    StartServer();
    ASSERT_TRUE(ftp.Connect());
    EXPECT_TRUE(ftp.MkDir(QStringLiteral("neu")));
    ftp.SetCurDir(QStringLiteral("neu"));
    EXPECT_EQ(ftp.CurDir(), QStringLiteral("/neu"));
    ftp.SetCurDir(QStringLiteral("/missing"));
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::RemoteMissing);
    EXPECT_TRUE(ftp.strLastError.startsWith(QStringLiteral("Den Ordner oder die Datei gibt es auf dem Server nicht: /missing (550 ")))
        << ftp.strLastError.toStdString();
    // "/missing" was refused, so the client stays in "/neu".
    EXPECT_EQ(ftp.CurDir(), QStringLiteral("/neu"));
    ftp.SetCurDir(QStringLiteral("/"));
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/a.lkh"), "a"));
    EXPECT_TRUE(ftp.Rename(QStringLiteral("a.lkh"), QStringLiteral("neu/b.lkh")));
    EXPECT_EQ(ReadAll(root + QStringLiteral("/neu/b.lkh")), QByteArray("a"));
    EXPECT_TRUE(ftp.Delete(QStringLiteral("neu/b.lkh")));
    EXPECT_TRUE(ftp.RmDir(QStringLiteral("neu")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/neu")));
    EXPECT_FALSE(ftp.Delete(QStringLiteral("missing.lkh")));
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::RemoteMissing);
    ftp.Transfer = 0;
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("missing.lkh"), tempPath(QStringLiteral("m.lkh"))));
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::RemoteMissing);
    EXPECT_TRUE(ftp.strLastError.startsWith(QStringLiteral("Den Ordner oder die Datei gibt es auf dem Server nicht: missing.lkh (550 ")))
        << ftp.strLastError.toStdString();
    // A failed download leaves nothing at the local target.
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("m.lkh"))));
}

// FtpInstallLocalCopy replaces the local copy only when a partial copy exists. The previous copy
// is kept as the backup and the partial file is consumed.
TEST(FtpLocalCopyTest, FailedDownloadNeverReplacesTheCopy) {
    // Copies left over from earlier runs are removed, so the first call really has nothing to
    // install.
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
    // The local copy must not live in the application's own folder.
    EXPECT_FALSE(FtpLocalCopyPath().startsWith(QCoreApplication::applicationDirPath()));
}

} // namespace

namespace {

// Unlike FtpSessionTest, each test starts its own server with its own options.
class FtpTlsTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        root = tempPath(QStringLiteral("root"));
        QDir().mkpath(root);
    }
    void SetUpClient(FtpClient& ftp, int port) {
        ftp.strServer = QStringLiteral("127.0.0.1");
        ftp.intPort = port;
        ftp.strUser = QStringLiteral("tester");
        ftp.strPassword = QStringLiteral("geheim");
    }
    QString root;
};

TEST_F(FtpTlsTest, OfferedEncryptionProtectsControlAndData) {
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/a.lkh"), QByteArray(40000, 's')));
    const QString tls = tempPath(QStringLiteral("tls"));
    FtpTestServer server;
    ASSERT_TRUE(server.Start(root, {QStringLiteral("--tls-dir"), tls})) << server.Error().toStdString();

    // Without the test authority the certificate is not trusted: a failure, with the reason,
    // and never a fall-back to an unencrypted login.
    {
        // A client without a CA file. The certificate problem is reported with its fingerprint,
        // the message is built from that problem, and USER is never sent.
        FtpClient ftp;
        SetUpClient(ftp, server.port);
        EXPECT_FALSE(ftp.Connect());
        EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::Certificate);
        ASSERT_TRUE(ftp.LastTrustProblem().blnPresent);
        EXPECT_FALSE(ftp.LastTrustProblem().strFingerprint.isEmpty());
        EXPECT_EQ(ftp.strLastError, CurlTrustMessage(ftp.LastTrustProblem()));
        EXPECT_FALSE(ftp.Log().join('\n').contains(QStringLiteral("< USER"))) << "no login over an unverified line";
    }

    FtpClient ftp;
    SetUpClient(ftp, server.port);
    // ca.pem is the authority the server wrote into its tls folder at start.
    ftp.trust.strCaFile = tls + QStringLiteral("/ca.pem");
    ASSERT_TRUE(ftp.Connect()) << ftp.Log().join('\n').toStdString();
    EXPECT_TRUE(ftp.blnEncrypted());
    // PROT P shows the data connections are encrypted as well as the control connection.
    EXPECT_TRUE(ftp.Log().contains(QStringLiteral("< PROT P")));
    ftp.Transfer = 0;
    const QString local = tempPath(QStringLiteral("a.lkh"));
    ASSERT_TRUE(ftp.GetFile(QStringLiteral("a.lkh"), local)) << ftp.Log().join('\n').toStdString();
    EXPECT_EQ(ReadAll(local), QByteArray(40000, 's'));
    ASSERT_TRUE(WriteAll(local, QByteArray(30000, 't')));
    EXPECT_TRUE(ftp.PutFileSafe(local, QStringLiteral("a.lkh"))) << ftp.Log().join('\n').toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/a.lkh")), QByteArray(30000, 't'));
    EXPECT_TRUE(ftp.blnEncrypted());
    // Download, safe upload and the encrypted state all hold within one login.
    EXPECT_EQ(ftp.Log().count(QStringLiteral("< USER tester")), 1);
    ftp.Disconnect();
}

// Started without "--tls-dir", the server refuses encryption. With plain allowed the client goes
// on unencrypted and logs the note once; with plain forbidden it stops as TlsRefused before
// sending USER.
TEST_F(FtpTlsTest, RefusedEncryptionGoesOnPlainOnlyWhenAllowed) {
    FtpTestServer server;
    ASSERT_TRUE(server.Start(root)) << server.Error().toStdString();
    {
        FtpClient ftp;
        SetUpClient(ftp, server.port);
        ftp.blnAllowPlain = true;
        ASSERT_TRUE(ftp.Connect());
        EXPECT_FALSE(ftp.blnEncrypted());
        EXPECT_EQ(ftp.Log().count(QStringLiteral("* Der Server lehnt die Verschlüsselung ab; die Verbindung läuft unverschlüsselt weiter.")), 1)
            << ftp.Log().join('\n').toStdString();
    }
    FtpClient ftp;
    SetUpClient(ftp, server.port);
    ftp.blnAllowPlain = false;
    EXPECT_FALSE(ftp.Connect());
    EXPECT_EQ(ftp.LastErrorKind(), FtpErrorKind::TlsRefused);
    EXPECT_TRUE(ftp.strLastError.startsWith(QStringLiteral("Der Server lehnt die Verschlüsselung ab, und unverschlüsselte FTP-Verbindungen sind in den Optionen nicht erlaubt.")))
        << ftp.strLastError.toStdString();
    EXPECT_FALSE(ftp.Log().join('\n').contains(QStringLiteral("< USER")));
}

} // namespace
