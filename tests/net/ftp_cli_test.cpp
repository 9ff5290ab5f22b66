// lkh ftp-get / ftp-put against the loopback FTP server: fetch, edit, send back.

#include "FtpTestSupport.h"
#include "NetTestSupport.h"
#include "net/FtpClient.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QFileInfo>

namespace {

// Each row is parsed with ParseFtpAddress. A row marked valid must give the expected server, port,
// user and remote file. It must then survive a round trip through FtpAddressText and parse back to
// the same remote file.
TEST(FtpAddressTest, Parts) {
    // One case per row. When valid is false, only the failure to parse is checked and the
    // remaining fields are never read.
    struct Row {
        const char* name;
        QString text;
        bool valid;
        QString server;
        int port;
        QString user;
        QString file;
    };
    // The path is in the client's form: relative to the login folder, or absolute after an
    // encoded slash.
    const QList<Row> rows = {
        {"full", "ftp://anna@host.example:2121/pub/links.lkh", true, "host.example", 2121, "anna", "pub/links.lkh"},
        {"no user, no port", "FTP://host/links.lkh", true, "host", 21, "", "links.lkh"},
        {"space in the name", "ftp://host/a b/my links.lkh", true, "host", 21, "", "a b/my links.lkh"},
        {"encoded", "ftp://host/a%20b.lkh", true, "host", 21, "", "a b.lkh"},
        {"absolute", "ftp://host/%2Fsrv/links.lkh", true, "host", 21, "", "/srv/links.lkh"},
        {"absolute, lower case", "ftp://host/%2fsrv/links.lkh", true, "host", 21, "", "/srv/links.lkh"},
        {"encoded slash inside a name", "ftp://host/a%2Fb.lkh", true, "host", 21, "", "a/b.lkh"},
        {"percent and hash", "ftp://host/100%25%23.lkh", true, "host", 21, "", "100%#.lkh"},
        {"folder only", "ftp://host/pub/", false, "", 0, "", ""},
        {"root only", "ftp://host/%2F", false, "", 0, "", ""},
        {"no path", "ftp://host", false, "", 0, "", ""},
        {"other scheme", "http://host/a.lkh", false, "", 0, "", ""},
    };
    for (const Row& row : rows) {
        const auto a = ParseFtpAddress(row.text);
        // ASSERT rather than EXPECT: the first row whose validity differs ends the whole test,
        // because reading a->... on an empty optional would be undefined.
        ASSERT_EQ(a.has_value(), row.valid) << row.name;
        // A rejected address has nothing further to compare, so the loop moves on to the next row.
        if (!a)
            continue;
        EXPECT_EQ(a->strServer, row.server) << row.name;
        EXPECT_EQ(a->intPort, row.port) << row.name;
        EXPECT_EQ(a->strUser, row.user) << row.name;
        EXPECT_EQ(a->strRemoteFile, row.file) << row.name;
        // Written back, the address reaches the same file.
        const QString again = FtpAddressText(a->strServer, a->intPort, a->strRemoteFile);
        ASSERT_TRUE(ParseFtpAddress(again)) << row.name << " " << again.toStdString();
        EXPECT_EQ(ParseFtpAddress(again)->strRemoteFile, row.file) << row.name << " " << again.toStdString();
    }
    // The default port 21 is left out of the text, while any other port is written as ":2121".
    // Spaces in the path stay as they are, not percent-encoded.
    EXPECT_EQ(FtpAddressText(QStringLiteral("h"), 21, QStringLiteral("a.lkh")), QStringLiteral("ftp://h/a.lkh"));
    EXPECT_EQ(FtpAddressText(QStringLiteral("h"), 2121, QStringLiteral("a b/a.lkh")), QStringLiteral("ftp://h:2121/a b/a.lkh"));
    // An absolute remote path gets its leading slash written as "%2F", which is how
    // ParseFtpAddress tells it apart from a path relative to the login folder.
    EXPECT_EQ(FtpAddressText(QStringLiteral("h"), 21, QStringLiteral("/srv/a.lkh")), QStringLiteral("ftp://h/%2Fsrv/a.lkh"));
}

// No server is started in SetUp. Each test calls server.Start itself, so it can pass its own
// options such as "--tls-dir".
class FtpCliTest : public LkhTest {
protected:
    // The "stores" folder must exist under root before the tests copy files into it and before the
    // server serves root.
    void SetUp() override {
        LkhTest::SetUp();
        root = tempPath(QStringLiteral("root"));
        QDir().mkpath(root + QStringLiteral("/stores"));
    }
    QString Address(const QString& file) const {
        return QStringLiteral("ftp://tester@127.0.0.1:%1%2").arg(server.port).arg(file);
    }
    // The tool reads the password only from this environment variable. "geheim" is also the text
    // the tests check never appears in the output.
    const QStringList env{QStringLiteral("LKH_FTP_PASSWORD=geheim")};
    FtpTestServer server;
    QString root;
};

// One store makes the whole trip. It is created locally, placed in the server folder, fetched,
// extended with a new link, uploaded, and finally read straight from the server's disk.
TEST_F(FtpCliTest, FetchEditSendBack) {
    ASSERT_TRUE(server.Start(root)) << server.Error().toStdString();
    const QString original = tempPath(QStringLiteral("original.lkh"));
    ASSERT_EQ(RunLkh({QStringLiteral("new"), original}).exitCode, 0);
    ASSERT_TRUE(QFile::copy(original, root + QStringLiteral("/stores/links.lkh")));

    const QString local = tempPath(QStringLiteral("local.lkh"));
    const CliResult get = RunLkh({QStringLiteral("ftp-get"), Address(QStringLiteral("/stores/links.lkh")), local, QStringLiteral("--verbose")}, env);
    ASSERT_EQ(get.exitCode, 0) << get.err.toStdString();
    // With --verbose the session log goes to stderr. There the password sent with PASS shows as
    // one star per character: "geheim" has 6 characters, hence "******".
    EXPECT_TRUE(get.err.contains(QStringLiteral("< PASS ******"))) << get.err.toStdString();
    EXPECT_FALSE(get.err.contains(QStringLiteral("geheim")));

    // The edit happens on the fetched local copy, so the later tree check can only see "Vom
    // Server" if ftp-put carried that copy back.
    const CliResult add = RunLkh({QStringLiteral("add"), local, QStringLiteral("--folder"), QStringLiteral("1"),
                                  QStringLiteral("Vom Server"), QStringLiteral("https://example.org/ftp")});
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();

    const CliResult put = RunLkh({QStringLiteral("ftp-put"), local, Address(QStringLiteral("/stores/links.lkh"))}, env);
    ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();
    // The tree command reads the file in the server's folder directly, not over FTP, which proves
    // the upload replaced it.
    const CliResult tree = RunLkh({QStringLiteral("tree"), root + QStringLiteral("/stores/links.lkh")});
    EXPECT_TRUE(tree.out.contains(QStringLiteral("Vom Server"))) << tree.out.toStdString();
}

// Neither a missing remote file nor a refused login may touch the local target, and no ".part"
// file may be left next to it.
TEST_F(FtpCliTest, FailedFetchKeepsTheLocalFile) {
    ASSERT_TRUE(server.Start(root)) << server.Error().toStdString();
    const QString local = tempPath(QStringLiteral("keep.lkh"));
    // The target already holds "mine", so any partial write or truncation by the failed fetch
    // would show up in the byte comparison below.
    ASSERT_TRUE(WriteAll(local, "mine"));
    const CliResult r = RunLkh({QStringLiteral("ftp-get"), Address(QStringLiteral("/missing.lkh")), local}, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Beim Übertragen der Datei ist ein Fehler aufgetreten."))) << r.err.toStdString();
    // After the German reason the message carries the remote path and then the server's reply in
    // parentheses, beginning with its code 550.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Den Ordner oder die Datei gibt es auf dem Server nicht: missing.lkh (550 ")))
        << "the reason is shown with the server's own words: " << r.err.toStdString();
    EXPECT_EQ(ReadAll(local), QByteArray("mine"));
    EXPECT_FALSE(QFileInfo::exists(local + QStringLiteral(".part")));

    // The wrong password fails at login, before any file is requested, so "/x.lkh" need not exist
    // on the server.
    const CliResult wrong = RunLkh({QStringLiteral("ftp-get"), Address(QStringLiteral("/x.lkh")), local},
                                   {QStringLiteral("LKH_FTP_PASSWORD=falsch")});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Anmeldung fehlgeschlagen: Der Server hat Benutzername oder Kennwort abgelehnt.")))
        << wrong.err.toStdString();
    EXPECT_EQ(ReadAll(local), QByteArray("mine"));
}

// An encrypted server is rejected until --ca-file names the authority that signed its certificate.
// A file that holds no certificate is a usage error (exit code 2), not a transfer error (exit code
// 1).
TEST_F(FtpCliTest, CertificateFileForAnEncryptedServer) {
    const QString tls = tempPath(QStringLiteral("tls"));
    // The server writes its certificate files into the tls folder; ca.pem is taken from there
    // further down.
    ASSERT_TRUE(server.Start(root, {QStringLiteral("--tls-dir"), tls})) << server.Error().toStdString();
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/stores/a.lkh"), "encrypted"));
    const QString local = tempPath(QStringLiteral("a.lkh"));

    // Without --ca-file the certificate is not trusted. The message names the server as host:port,
    // and no local file is created.
    const CliResult untrusted = RunLkh({QStringLiteral("ftp-get"), Address(QStringLiteral("/stores/a.lkh")), local}, env);
    EXPECT_EQ(untrusted.exitCode, 1);
    EXPECT_TRUE(untrusted.err.contains(QStringLiteral("Dem Zertifikat des Servers 127.0.0.1:%1 wird nicht vertraut").arg(server.port)))
        << untrusted.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(local));

    const QString notPem = tempPath(QStringLiteral("not.pem"));
    ASSERT_TRUE(WriteAll(notPem, "no certificate here"));
    // Exit code 2 is the same code the tool gives for bad addresses, so an unusable certificate
    // file is treated like a wrong argument.
    EXPECT_EQ(RunLkh({QStringLiteral("ftp-get"), Address(QStringLiteral("/stores/a.lkh")), local, QStringLiteral("--ca-file"), notPem}, env)
                  .exitCode,
              2);

    const QString ca = tls + QStringLiteral("/ca.pem");
    // With the right authority both directions work: the file fetched matches the server's, and
    // the content written back lands in the server's folder.
    const CliResult get = RunLkh({QStringLiteral("ftp-get"), Address(QStringLiteral("/stores/a.lkh")), local, QStringLiteral("--ca-file"), ca}, env);
    ASSERT_EQ(get.exitCode, 0) << get.err.toStdString();
    EXPECT_EQ(ReadAll(local), QByteArray("encrypted"));
    ASSERT_TRUE(WriteAll(local, "sent back"));
    const CliResult put = RunLkh({QStringLiteral("ftp-put"), local, Address(QStringLiteral("/stores/a.lkh")), QStringLiteral("--ca-file"), ca}, env);
    ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();
    EXPECT_EQ(ReadAll(root + QStringLiteral("/stores/a.lkh")), QByteArray("sent back"));
}

// The progress line appears on a terminal only; a pipe gets nothing but what went wrong.
TEST_F(FtpCliTest, ProgressLineOnlyOnATerminal) {
    // The 3,000,000-byte file gives a full progress line "3.000.000 von 3.000.000 Bytes", using
    // dots as thousands separators.
    ASSERT_TRUE(server.Start(root)) << server.Error().toStdString();
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/stores/big.lkh"), QByteArray(3'000'000, 'p')));
    const QString local = tempPath(QStringLiteral("big.lkh"));

    // When stderr is a pipe, a successful fetch writes nothing at all to it, not even the final
    // progress state.
    const CliResult piped = RunLkh({QStringLiteral("ftp-get"), Address(QStringLiteral("/stores/big.lkh")), local}, env);
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    EXPECT_EQ(piped.err, QString());

    // script(1) gives the tool a terminal and passes on what it writes there.
    QProcess p;
    // The environment mirrors what the tool gets in the other runs: the password, plus the XDG
    // folders of the test, so the tool reads the test's settings.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("LKH_FTP_PASSWORD"), QStringLiteral("geheim"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    e.insert(QStringLiteral("XDG_DATA_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    p.setProcessEnvironment(e);
    // Each argument is put in single quotes because script hands the whole command line to a
    // shell.
    const QString command = QStringLiteral("'%1' ftp-get '%2' '%3'")
                                .arg(QStringLiteral(LKH_CLI_PATH), Address(QStringLiteral("/stores/big.lkh")), local);
    // "-q" keeps script's own start and end notes out of the output, and "-e" makes script return
    // the tool's exit code. "/dev/null" receives the typescript file, so only standard output
    // carries what the terminal showed.
    p.start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"), command, QStringLiteral("/dev/null")});
    ASSERT_TRUE(p.waitForStarted());
    // Closing the write channel gives the tool end of input at once, so it never waits on the
    // terminal for a key.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString shown = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << shown.toStdString();
    // The carriage return starts the line over each time it is redrawn, so only the last state
    // stays visible. It must reach the full size and 100 %.
    EXPECT_TRUE(shown.contains(QStringLiteral("\r3.000.000 von 3.000.000 Bytes, 100 %"))) << shown.toStdString();
    EXPECT_TRUE(shown.trimmed().endsWith(QStringLiteral("100 %"))) << shown.toStdString();
    // The final newline leaves the terminal on a fresh line once the progress line is done.
    EXPECT_TRUE(shown.endsWith(QLatin1Char('\n'))) << shown.toStdString();
    EXPECT_EQ(ReadAll(local).size(), 3'000'000);
}

// No server is started: each address or argument here must be rejected with exit code 2 before any
// connection is tried.
TEST_F(FtpCliTest, BadAddressesAreUsageErrors) {
    const QString local = tempPath(QStringLiteral("a.lkh"));
    ASSERT_TRUE(WriteAll(local, "x"));
    EXPECT_EQ(RunLkh({QStringLiteral("ftp-get"), QStringLiteral("http://host/a.lkh"), local}).exitCode, 2);
    // An address that ends in a folder names no file to upload to, so it counts as unparseable, as
    // the "folder only" row of the address table shows.
    EXPECT_EQ(RunLkh({QStringLiteral("ftp-put"), local, QStringLiteral("ftp://host/folder/")}).exitCode, 2);
    // A password inside the address is refused outright, and the message points the user to the
    // environment variable instead.
    const CliResult secret = RunLkh({QStringLiteral("ftp-put"), local, QStringLiteral("ftp://u:pw@host/a.lkh")});
    EXPECT_EQ(secret.exitCode, 2);
    EXPECT_TRUE(secret.err.contains(QStringLiteral("LKH_FTP_PASSWORD")));
}

} // namespace
