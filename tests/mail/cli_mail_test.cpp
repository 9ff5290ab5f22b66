// lkh mail against the loopback SMTP server.

#include "LkhTest.h"
#include "SmtpTestSupport.h"
#include "core/modSettingsStore.h"
#include "mail/modSendLinks.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsStore.h"

namespace {

class MailCliTest : public LkhTest {
protected:
    // Each test gets its own store file with folder Reisen holding two bookmarks and Notiz, an
    // entry without an address; the clsStore here goes out of scope when SetUp ends, before lkh
    // opens the file.
    void SetUp() override {
        LkhTest::SetUp();
        store = tempPath(QStringLiteral("links.lkh"));
        clsStore s;
        s.cDatabaseDefinition().CreateDB(store);
        ASSERT_TRUE(s.cDatabaseBase().OpenDB(store, QString(), false));
        folder = s.cDatabaseData().AddFolderToDb(1, QStringLiteral("Reisen"), QString(), QString(), 0, true, false);
        s.cDatabaseData().AddFileToDb(folder, QStringLiteral("Bahn"), QStringLiteral("https://bahn.example/"),
                                      QString(), QString(), 0, true, false);
        s.cDatabaseData().AddFileToDb(folder, QStringLiteral("Wetter in Köln"),
                                      QStringLiteral("https://wetter.example/"), QString(), QString(), 0, true, false);
        s.cDatabaseData().AddFileToDb(folder, QStringLiteral("Notiz"), QString(), QString(), QString(), 0, true, false);
    }
    // Positions matter: 2 is the folder id, 4 the sender, 6 the recipient and 8 server with port,
    // which FailuresAndBadArguments replaces by index. The port is read at call time, so args()
    // must come after server.Start.
    QStringList args(const QString& to = QStringLiteral("bert@example.org")) const {
        return {QStringLiteral("mail"),
                store,
                QString::number(folder),
                QStringLiteral("--from"),
                QStringLiteral("anna@example.org"),
                QStringLiteral("--to"),
                to,
                QStringLiteral("--server"),
                QStringLiteral("127.0.0.1:%1").arg(server.port),
                QStringLiteral("--name"),
                QStringLiteral("Anna")};
    }
    QString store;
    long folder = 0;
    SmtpTestServer server;
};

TEST_F(MailCliTest, FolderArrivesAsTheWindowWouldSendIt) {
    ASSERT_TRUE(server.Start(tempPath(QStringLiteral("mails")))) << server.Error().toStdString();
    const CliResult r = RunLkh(args());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto mails = server.Messages();
    ASSERT_EQ(mails.size(), 1);
    ASSERT_TRUE(mails[0].error().isEmpty()) << mails[0].error().toStdString();
    EXPECT_EQ(mails[0].header(QStringLiteral("Subject")), QStringLiteral("Links aus dem Linkhort"));
    EXPECT_EQ(mails[0].header(QStringLiteral("From")), QStringLiteral("Anna <anna@example.org>"));
    // The body uses CRLF; each address follows its title on its own line, indented by two spaces
    // and in brackets, and Notiz, having no address, gets no such line.
    EXPECT_EQ(mails[0].body(),
              QStringLiteral("Hallo\r\n\r\nIch sende dir hier ein paar Links:\r\n\r\nBahn\r\n"
                             "  (https://bahn.example/)\r\n\r\nWetter in Köln\r\n  (https://wetter.example/)"
                             "\r\n\r\nNotiz\r\n"));
}

TEST_F(MailCliTest, AuthenticationTakesThePasswordFromTheEnvironment) {
    ASSERT_TRUE(server.Start(tempPath(QStringLiteral("mails")), {QStringLiteral("--auth-required")}))
        << server.Error().toStdString();
    // Authentication and the user name come from the saved settings, the password only from
    // LKH_SMTP_PASSWORD in the child's environment.
    cSettings->setBlnMailsSMTPAuth(true);
    cSettings->setStrMailsSMTPAuthUsername(QStringLiteral("tester"));
    cSettings->SaveSettings();
    // With a wrong password the server refuses, lkh exits with 1, and the password text must not
    // appear in its output.
    const CliResult wrong = RunLkh(args(), {QStringLiteral("LKH_SMTP_PASSWORD=falsch")});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Authentication credentials invalid"))) << wrong.err.toStdString();
    EXPECT_FALSE(wrong.err.contains(QStringLiteral("falsch")));
    // --verbose writes the SMTP dialogue, which still must not contain the password.
    const CliResult right = RunLkh(args() << QStringLiteral("--verbose"), {QStringLiteral("LKH_SMTP_PASSWORD=geheim")});
    EXPECT_EQ(right.exitCode, 0) << right.err.toStdString();
    EXPECT_TRUE(right.err.contains(QStringLiteral("Sending Login Authentication...")));
    EXPECT_FALSE(right.err.contains(QStringLiteral("geheim")));
    // Only the second run delivered, so there is exactly one message, and the server marks it as
    // authenticated.
    ASSERT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(server.Messages()[0].json.value(QStringLiteral("authenticated")).toBool());
}

// Encrypted with STARTTLS, the server's authority trusted through the trust rules: from
// --ca-file or from the certificate file setting; without either the certificate is refused
// with the German reason.
TEST_F(MailCliTest, CertificateFileFromTheOptionOrTheSetting) {
    const QString tls = tempPath(QStringLiteral("tls"));
    ASSERT_TRUE(server.Start(tempPath(QStringLiteral("mails")), {QStringLiteral("--tls-dir"), tls}))
        << server.Error().toStdString();
    // The ca.pem in the folder passed with --tls-dir serves as the authority to trust.
    const QString ca = tls + QStringLiteral("/ca.pem");
    const QString notPem = tempPath(QStringLiteral("leer.pem"));
    // An empty file, so that a --ca-file without any certificate shows as a usage error with exit
    // code 2.
    QFile(notPem).open(QIODevice::WriteOnly);
    const struct {
        const char* name;
        QStringList extra;
        QString setting;
        int exitCode;
        QString err;
    } rows[] = {
        {"nothing trusts it", {}, QString(), 1,
         QStringLiteral("Dem Zertifikat des Servers 127.0.0.1:%1 wird nicht vertraut: ").arg(server.port)},
        {"--ca-file", {QStringLiteral("--ca-file"), ca}, QString(), 0, QString()},
        {"the setting", {}, ca, 0, QString()},
        {"--ca-file without a certificate", {QStringLiteral("--ca-file"), notPem}, QString(), 2,
         QStringLiteral("no certificate in")},
    };
    // sent counts the rows expected to deliver, so after each row the server must hold exactly
    // that many messages.
    int sent = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row writes CAFile, empty for all but the setting row, so a value left from an
        // earlier row cannot let a later one pass.
        SaveSetting(QStringLiteral("settings"), QStringLiteral("CAFile"), r.setting);
        const CliResult result = RunLkh(args() << r.extra);
        EXPECT_EQ(result.exitCode, r.exitCode) << result.err.toStdString();
        if (!r.err.isEmpty()) {
            EXPECT_TRUE(result.err.contains(r.err)) << result.err.toStdString();
        }
        sent += r.exitCode == 0;
        ASSERT_EQ(server.Messages().size(), sent);
        if (r.exitCode == 0) {
            // A delivered message must have come over TLS.
            EXPECT_TRUE(server.Messages().last().json.value(QStringLiteral("tls")).toBool());
        }
    }
}

TEST_F(MailCliTest, FailuresAndBadArguments) {
    ASSERT_TRUE(server.Start(tempPath(QStringLiteral("mails")),
                             {QStringLiteral("--reject"), QStringLiteral("niemand@example.org")}))
        << server.Error().toStdString();
    // The server refuses this recipient, and lkh exits 1 with the German reason.
    const CliResult rejected = RunLkh(args(QStringLiteral("niemand@example.org")));
    EXPECT_EQ(rejected.exitCode, 1);
    EXPECT_TRUE(rejected.err.contains(QStringLiteral("Unbekannter Empfaenger"))) << rejected.err.toStdString();

    QStringList noId = args();
    // A folder id that does not exist is a runtime failure with exit code 1, not a usage error.
    noId[2] = QStringLiteral("99999");
    EXPECT_EQ(RunLkh(noId).exitCode, 1);
    const struct {
        const char* name;
        int index;
        QString value;
    } usage[] = {{"bad id", 2, QStringLiteral("abc")},
                 {"bad sender", 4, QStringLiteral("anna")},
                 {"two recipients", 6, QStringLiteral("a@example.org;b@example.org")},
                 {"bad port", 8, QStringLiteral("127.0.0.1:0")}};
    // Each malformed value at its position is a usage error with exit code 2, among them a list of
    // two recipients and port 0.
    for (const auto& u : usage) {
        QStringList a = args();
        a[u.index] = u.value;
        EXPECT_EQ(RunLkh(a).exitCode, 2) << u.name;
    }
    // None of the failing runs delivered anything.
    EXPECT_TRUE(server.Messages().isEmpty());
}

} // namespace
