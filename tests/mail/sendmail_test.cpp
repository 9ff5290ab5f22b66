// The SMTP sender and its Base64, against the loopback aiosmtpd server and scripted peers.

#include "LkhTest.h"
#include "SmtpTestSupport.h"
#include "mail/clsBase64.h"
#include "mail/clsSendMail.h"
#include "net/CSocket.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTimeZone>
#include <QTimer>

namespace {

struct Outcome {
    bool sent = false;
    bool failed = false;
    int events = 0;
    QString explanation;
    QStringList statuses;
    long progress = -1;
    qint64 ms = 0;
};

Outcome Send(clsSendMail& mail) {
    Outcome o;
    QObject::connect(&mail, &clsSendMail::SendSuccesful, [&] {
        o.sent = true;
        ++o.events;
    });
    QObject::connect(&mail, &clsSendMail::SendFailed, [&](const QString& e) {
        o.failed = true;
        o.explanation = e;
        ++o.events;
    });
    QObject::connect(&mail, &clsSendMail::Status, [&](const QString& s) { o.statuses << s; });
    QObject::connect(&mail, &clsSendMail::Progress, [&](long p) { o.progress = p; });
    QElapsedTimer t;
    t.start();
    mail.send();
    o.ms = t.elapsed();
    return o;
}

TEST(Base64Test, Rfc4648VectorsAndLenientDecoding) {
    const struct {
        const char* plain;
        const char* coded;
    } rows[] = {{"", ""},
                {"f", "Zg=="},
                {"fo", "Zm8="},
                {"foo", "Zm9v"},
                {"foob", "Zm9vYg=="},
                {"fooba", "Zm9vYmE="},
                {"foobar", "Zm9vYmFy"},
                {"Username:", "VXNlcm5hbWU6"}};
    for (const auto& r : rows) {
        EXPECT_EQ(clsBase64::Encode(QString::fromLatin1(r.plain)), QString::fromLatin1(r.coded)) << r.plain;
        EXPECT_EQ(clsBase64::Decode(QString::fromLatin1(r.coded)), QString::fromLatin1(r.plain)) << r.coded;
    }
    // Leading blanks are skipped, decoding stops at the first character outside the alphabet.
    EXPECT_EQ(clsBase64::Decode(QStringLiteral("   UGFzc3dvcmQ6\r\n")), QStringLiteral("Password:"));
    EXPECT_EQ(clsBase64::Decode(QStringLiteral("Zm9v bar")), QStringLiteral("foo"));
    EXPECT_EQ(clsBase64::Decode(QStringLiteral("Zm9vYg")), QStringLiteral("foob")) << "padding may be missing";
    EXPECT_EQ(clsBase64::Decode(clsBase64::Encode(QStringLiteral("Grüße €"))), QStringLiteral("Grüße €"));
}

class SendMailTest : public LkhTest {};

TEST_F(SendMailTest, PropertyRulesKeepTheOldValueAndRecordTheirError) {
    clsSendMail m;
    m.setSMTPPort(0);
    EXPECT_EQ(m.SMTPPort(), 25);
    m.setSMTPPort(70000);
    EXPECT_EQ(m.SMTPPort(), 25);
    m.setConnectTimeout(0);
    m.setConnectTimeout(121);
    EXPECT_EQ(m.ConnectTimeout(), 10);
    m.setConnectTimeout(120);
    EXPECT_EQ(m.ConnectTimeout(), 120);
    m.setMessageTimeout(3601);
    EXPECT_EQ(m.MessageTimeout(), 60);
    m.setConnectRetry(21);
    EXPECT_EQ(m.ConnectRetry(), 5);
    m.setFrom(QStringLiteral("@nobody"));
    EXPECT_TRUE(m.From().isEmpty());
    m.setRecipient(QStringLiteral("anna@example.org, bert@example.org"));
    EXPECT_EQ(m.Recipient(), QStringLiteral("anna@example.org; bert@example.org"));
    m.setRecipientDisplayName(QStringLiteral("Anna, Bert"));
    EXPECT_EQ(m.RecipientDisplayName(), QStringLiteral("Anna; Bert"));

    // Recorded: the port and the sender; a later valid port withdraws its error.
    m.setSMTPPort(2525);
    const Outcome o = Send(m);
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.explanation, QStringLiteral("Missing or Invalid Sender E-mail Address\r\n"));
    EXPECT_TRUE(o.statuses.isEmpty()) << "nothing was tried";

    clsSendMail empty;
    empty.setFrom(QStringLiteral("me@example.org"));
    const Outcome none = Send(empty);
    EXPECT_EQ(none.explanation, QStringLiteral("No Recipient E-mail Address Specified\r\n"));
}

TEST_F(SendMailTest, ValidAddresses) {
    const struct {
        const char* name;
        QString text;
        bool valid;
    } rows[] = {
        {"plain", QStringLiteral("anna@example.org"), true},
        {"blanks around", QStringLiteral("  anna@example.org "), true},
        {"no at", QStringLiteral("anna.example.org"), false},
        {"at first", QStringLiteral("@example.org"), false},
        {"two at", QStringLiteral("a@b@example.org"), false},
        {"empty", QStringLiteral("   "), false},
        {"line break", QStringLiteral("anna@example.org\r\nRCPT TO:<x@y>"), false},
        {"blank inside", QStringLiteral("anna @example.org"), false},
        {"angle bracket", QStringLiteral("anna@example.org>"), false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(clsSendMail::IsValidEmailAddress(r.text), r.valid) << r.name;
}

TEST_F(SendMailTest, BodyIsDotStuffedAndBrokenAt998Bytes) {
    const QString longBare(1200, QLatin1Char('x'));
    QByteArrayList lines = clsSendMail::PrepareBody(QStringLiteral(".punkt\n..zwei\nnormal\n") + longBare).split('\n');
    for (QByteArray& l : lines)
        l = l.trimmed();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QByteArray("..punkt"));
    EXPECT_EQ(lines[1], QByteArray("...zwei"));
    EXPECT_EQ(lines[3].size(), 998);
    EXPECT_EQ(lines[4].size(), 202);

    // With blanks the line breaks after the last blank that fits; the blank stays in front.
    QString words;
    while (words.size() < 1500)
        words += QStringLiteral("wort ");
    const QByteArrayList pieces = clsSendMail::PrepareBody(words).split('\n');
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_TRUE(pieces[0].endsWith(" \r"));
    EXPECT_LE(pieces[0].size() - 1, 998);

    // Umlauts take two bytes: the wire's limit counts bytes, and no character is cut.
    const QString umlauts(700, QChar(0x00FC));
    const QByteArrayList wide = clsSendMail::PrepareBody(umlauts).split('\n');
    ASSERT_EQ(wide.size(), 2);
    EXPECT_EQ(wide[0].size() - 1, 998);
    EXPECT_EQ(QString::fromUtf8(wide[0].chopped(1)) + QString::fromUtf8(wide[1]), umlauts);

    // CR LF, CR and LF alone all end lines; the wire always gets CR LF.
    EXPECT_EQ(clsSendMail::PrepareBody(QStringLiteral("a\r\nb")), QByteArray("a\r\nb"));
    EXPECT_EQ(clsSendMail::PrepareBody(QStringLiteral("a\rb")), QByteArray("a\r\nb"));
    EXPECT_EQ(clsSendMail::PrepareBody(QStringLiteral("a\nb")), QByteArray("a\r\nb"));
}

TEST_F(SendMailTest, HeaderTextsCannotStartHeaderLines) {
    EXPECT_EQ(clsSendMail::HeaderText(QStringLiteral("Hallo\r\nBcc: x@example.org")),
              QByteArray("Hallo Bcc: x@example.org"));
    EXPECT_EQ(clsSendMail::HeaderText(QStringLiteral("Preis: 5 €")), QByteArray("=?UTF-8?B?UHJlaXM6IDUg4oKs?="));
    EXPECT_EQ(clsSendMail::Mailbox(QStringLiteral("Tom"), QStringLiteral("tom@example.org"), false),
              QByteArray("\"Tom\" <tom@example.org>"));
    EXPECT_EQ(clsSendMail::Mailbox(QString(), QStringLiteral("tom@example.org"), false), QByteArray("tom@example.org"));
    EXPECT_EQ(clsSendMail::Mailbox(QStringLiteral("Er sagt \"hi\""), QStringLiteral("a@b.c"), false),
              QByteArray("\"Er sagt \\\"hi\\\"\" <a@b.c>"));
    EXPECT_EQ(clsSendMail::MailDate(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9), QTimeZone(3600))),
              QStringLiteral("Sun, 13 Dec 2026 14:05:09 +0100"));
    EXPECT_EQ(clsSendMail::MailDate(QDateTime(QDate(2026, 7, 1), QTime(8, 0), QTimeZone(-5 * 3600 - 1800))),
              QStringLiteral("Wed, 01 Jul 2026 08:00:00 -0530"));
}

class SmtpServerTest : public LkhTest {
protected:
    void StartServer(const QStringList& args = {}) {
        ASSERT_TRUE(server.Start(tempPath(QStringLiteral("mails")), args)) << server.Error().toStdString();
    }
    void Address(clsSendMail& m, const QString& host = QStringLiteral("127.0.0.1")) {
        m.setSMTPHost(host);
        m.setSMTPPort(server.port);
        m.setFrom(QStringLiteral("anna@example.org"));
        m.setRecipient(QStringLiteral("bert@example.org"));
        m.setSubject(QStringLiteral("Hallo"));
        m.setMessage(QStringLiteral("Text"));
        m.setConnectTimeout(5);
    }
    void Auth(const QString& password) {
        cSettings->setBlnMailsSMTPAuth(true);
        cSettings->setStrMailsSMTPAuthUsername(QStringLiteral("tester"));
        cSettings->setStrMailsSMTPAuthPassword(password);
    }
    void TearDown() override {
        CSocket::ClearExtraCaCertificates();
        LkhTest::TearDown();
    }
    SmtpTestServer server;
};

TEST_F(SmtpServerTest, MessageArrivesAsTheStrictParserReadsIt) {
    StartServer();
    clsSendMail m;
    Address(m);
    m.setFromDisplayName(QStringLiteral("Anna Äpfel"));
    m.setRecipient(QStringLiteral("bert@example.org, carla@example.org"));
    m.setRecipientDisplayName(QStringLiteral("Bert;"));
    m.setSubject(QStringLiteral("Grüße für 5 € \r\nBcc: spion@example.org"));
    m.setXMailer(QStringLiteral("Linkhort 3.0.0"));
    const QString longLine(1200, QLatin1Char('y'));
    const QString message = QStringLiteral("Hallo Bert,\r\n.punkt am Anfang\r\nÄrger kostet 5 €\r\n") + longLine;
    m.setMessage(message);
    const Outcome o = Send(m);
    ASSERT_TRUE(o.sent) << o.explanation.toStdString();
    EXPECT_EQ(o.events, 1);
    EXPECT_EQ(o.progress, 100);
    EXPECT_EQ(o.statuses,
              (QStringList{QStringLiteral("Connecting to Server..."), QStringLiteral("Initializing Communications..."),
                           QStringLiteral("Sending Sender Information..."),
                           QStringLiteral("Sending Recipient Information..."), QStringLiteral("Sending Message..."),
                           QStringLiteral("Closing Connection...")}));

    const auto mails = server.Messages();
    ASSERT_EQ(mails.size(), 1);
    const ReceivedMail& mail = mails.first();
    ASSERT_TRUE(mail.error().isEmpty()) << mail.error().toStdString();
    EXPECT_TRUE(mail.json.value(QStringLiteral("defects")).toArray().isEmpty());
    EXPECT_EQ(mail.recipients(),
              (QStringList{QStringLiteral("bert@example.org"), QStringLiteral("carla@example.org")}));
    EXPECT_EQ(mail.json.value(QStringLiteral("mail_from")).toString(), QStringLiteral("anna@example.org"));
    EXPECT_EQ(mail.header(QStringLiteral("From")), QStringLiteral("Anna Äpfel <anna@example.org>"));
    EXPECT_EQ(mail.header(QStringLiteral("To")), QStringLiteral("Bert <bert@example.org>, carla@example.org"));
    EXPECT_EQ(mail.header(QStringLiteral("Subject")), QStringLiteral("Grüße für 5 €  Bcc: spion@example.org"));
    EXPECT_EQ(mail.headerCount(QStringLiteral("Bcc")), 0);
    EXPECT_EQ(mail.header(QStringLiteral("X-Mailer")), QStringLiteral("Linkhort 3.0.0"));
    EXPECT_EQ(mail.headerCount(QStringLiteral("Message-ID")), 1);
    EXPECT_TRUE(mail.header(QStringLiteral("Message-ID")).endsWith(QStringLiteral("@example.org>")));
    EXPECT_EQ(mail.header(QStringLiteral("Content-Transfer-Encoding")), QStringLiteral("8bit"));
    EXPECT_EQ(mail.json.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
    const QDateTime date = QDateTime::fromString(mail.header(QStringLiteral("Date")), Qt::RFC2822Date);
    EXPECT_TRUE(date.isValid()) << mail.header(QStringLiteral("Date")).toStdString();
    EXPECT_LT(qAbs(date.secsTo(QDateTime::currentDateTime())), 120);

    // The body comes back whole: the dot unstuffed, the long line in two, the umlauts and "€".
    const QString expected = QStringLiteral("Hallo Bert,\r\n.punkt am Anfang\r\nÄrger kostet 5 €\r\n") +
                             longLine.left(998) + QStringLiteral("\r\n") + longLine.mid(998) +
                             QStringLiteral("\r\n\r\n");
    EXPECT_EQ(mail.body(), expected);
    for (const QString& line : mail.rawLines())
        EXPECT_LE(line.toUtf8().size(), 998);
    EXPECT_TRUE(mail.json.value(QStringLiteral("mail_options")).toArray().contains(QStringLiteral("BODY=8BITMIME")));
}

TEST_F(SmtpServerTest, AsciiMessageHasNoMimeLines) {
    StartServer();
    clsSendMail m;
    Address(m);
    const Outcome o = Send(m);
    ASSERT_TRUE(o.sent) << o.explanation.toStdString();
    const auto mails = server.Messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].header(QStringLiteral("To")), QStringLiteral("bert@example.org"));
    EXPECT_EQ(mails[0].header(QStringLiteral("From")), QStringLiteral("anna@example.org"));
    EXPECT_EQ(mails[0].headerCount(QStringLiteral("Content-Type")), 0);
    EXPECT_EQ(mails[0].headerCount(QStringLiteral("MIME-Version")), 0);
    EXPECT_EQ(mails[0].header(QStringLiteral("X-Mailer")), QStringLiteral("Mailkutsche"));
}

TEST_F(SmtpServerTest, AuthLoginOnTheLoopbackHost) {
    StartServer({QStringLiteral("--auth-required")});
    {
        Auth(QStringLiteral("geheim"));
        clsSendMail m;
        Address(m);
        const Outcome o = Send(m);
        ASSERT_TRUE(o.sent) << o.explanation.toStdString();
        EXPECT_TRUE(o.statuses.contains(QStringLiteral("Sending Login Authentication...")));
        ASSERT_EQ(server.Messages().size(), 1);
        EXPECT_TRUE(server.Messages()[0].json.value(QStringLiteral("authenticated")).toBool());
        for (const QString& s : o.statuses)
            EXPECT_FALSE(s.contains(QStringLiteral("geheim")));
    }
    {
        // A wrong password: the server's refusal is the explanation.
        Auth(QStringLiteral("falsch"));
        clsSendMail m;
        Address(m);
        const Outcome o = Send(m);
        EXPECT_TRUE(o.failed);
        EXPECT_TRUE(o.explanation.contains(QStringLiteral("Authentication credentials invalid")))
            << o.explanation.toStdString();
        EXPECT_TRUE(o.statuses.contains(QStringLiteral("Error Occurred, Closing Connection...")));
    }
    {
        // No stored password: it is asked for, used once and not kept.
        Auth(QString());
        QString asked;
        prompts().setPasswordSource([&](const QString& message) {
            asked = message;
            return std::optional<QString>(QStringLiteral("geheim"));
        });
        clsSendMail m;
        Address(m);
        const Outcome o = Send(m);
        EXPECT_TRUE(o.sent) << o.explanation.toStdString();
        EXPECT_EQ(asked, QStringLiteral("Bitte geben Sie das Kennwort für den SMTP-Server an:"));
        EXPECT_TRUE(cSettings->strMailsSMTPAuthPassword().isEmpty());
    }
    {
        // The prompt cancelled: nothing is sent and nothing is reported.
        prompts().setPasswordSource([](const QString&) { return std::optional<QString>(); });
        clsSendMail m;
        Address(m);
        const Outcome o = Send(m);
        EXPECT_EQ(o.events, 0);
        EXPECT_TRUE(o.statuses.isEmpty());
    }
    EXPECT_EQ(server.Messages().size(), 2);
}

TEST_F(SmtpServerTest, ServerWithoutAuthGetsTheMailUnauthenticated) {
    StartServer();
    Auth(QStringLiteral("geheim"));
    clsSendMail m;
    Address(m);
    const Outcome o = Send(m);
    ASSERT_TRUE(o.sent) << o.explanation.toStdString();
    EXPECT_TRUE(o.statuses.contains(QStringLiteral("Login Not Supported by Host, Continuing...")));
}

TEST_F(SmtpServerTest, StartTlsIsUsedWhenOfferedAndVerified) {
    const QString tls = tempPath(QStringLiteral("tls"));
    StartServer({QStringLiteral("--tls-dir"), tls, QStringLiteral("--auth")});
    Auth(QStringLiteral("geheim"));
    {
        // Not trusted yet: the certificate check fails and nothing is sent.
        clsSendMail m;
        Address(m);
        const Outcome o = Send(m);
        EXPECT_TRUE(o.failed);
        EXPECT_TRUE(o.explanation.contains(QStringLiteral("TLS"))) << o.explanation.toStdString();
        EXPECT_TRUE(server.Messages().isEmpty());
    }
    CSocket::AddExtraCaCertificates(QSslCertificate::fromPath(tls + QStringLiteral("/ca.pem")));
    clsSendMail m;
    Address(m);
    const Outcome o = Send(m);
    ASSERT_TRUE(o.sent) << o.explanation.toStdString();
    ASSERT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(server.Messages()[0].json.value(QStringLiteral("tls")).toBool());
    EXPECT_TRUE(server.Messages()[0].json.value(QStringLiteral("authenticated")).toBool());
}

TEST_F(SmtpServerTest, ImplicitTls) {
    const QString tls = tempPath(QStringLiteral("tls"));
    StartServer({QStringLiteral("--tls-dir"), tls, QStringLiteral("--implicit-tls")});
    CSocket::AddExtraCaCertificates(QSslCertificate::fromPath(tls + QStringLiteral("/ca.pem")));
    clsSendMail m;
    Address(m);
    m.setBlnImplicitTLS(true);
    const Outcome o = Send(m);
    ASSERT_TRUE(o.sent) << o.explanation.toStdString();
    ASSERT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(server.Messages()[0].json.value(QStringLiteral("tls")).toBool());
}

TEST_F(SmtpServerTest, NoPasswordOverAPlainConnectionToAnotherHost) {
    QString outside;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            outside = a.toString();
    if (outside.isEmpty())
        GTEST_SKIP() << "no address besides the loopback";
    StartServer({QStringLiteral("--auth"), QStringLiteral("--host"), outside});
    Auth(QStringLiteral("geheim"));
    clsSendMail m;
    Address(m, outside);
    const Outcome o = Send(m);
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.explanation, QStringLiteral("Der Server bietet keine verschlüsselte Verbindung an; das Kennwort wird "
                                            "nicht unverschlüsselt gesendet.\r\n"));
    EXPECT_TRUE(server.Messages().isEmpty());
}

// Every failure ends with one SendFailed and a clear text, within the time limits.
TEST_F(SmtpServerTest, FailuresEndWithAClearText) {
    const struct {
        const char* name;
        QStringList serverArgs; // empty: no server (a port nobody listens on)
        QString host;
        QString recipient;
        QString text;
        bool quit; // the connection is closed with QUIT
    } rows[] = {
        {"recipient rejected",
         {QStringLiteral("--reject"), QStringLiteral("niemand@example.org")},
         QString(),
         QStringLiteral("bert@example.org; niemand@example.org"),
         QStringLiteral("5.1.1 Unbekannter Empfaenger\r\n"),
         true},
        {"never greets",
         {QStringLiteral("--silent")},
         QString(),
         QString(),
         QStringLiteral("Timeout occurred: The SMTP Host did not respond to the request\r\n"),
         true},
        {"silent after greeting",
         {QStringLiteral("--mute-after-greeting")},
         QString(),
         QString(),
         QStringLiteral("Timeout occurred: The SMTP Host did not respond to the request\r\n"),
         true},
        {"hangs up in DATA",
         {QStringLiteral("--hangup-in-data")},
         QString(),
         QString(),
         QStringLiteral("Der Server hat die Verbindung unerwartet getrennt.\r\n"),
         false},
        {"1 MB reply line",
         {QStringLiteral("--long-reply")},
         QString(),
         QString(),
         QStringLiteral("Der Server hat eine zu lange Antwortzeile gesendet.\r\n"),
         false},
        {"unknown code",
         {QStringLiteral("--odd-code")},
         QString(),
         QString(),
         QStringLiteral("Was soll das?\r\n"),
         true},
        {"host does not resolve", {}, QStringLiteral("nirgendwo.invalid"), QString(), QString(), false},
        {"connection refused", {}, QString(), QString(), QString(), false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SmtpTestServer peer;
        int port = 0;
        if (!r.serverArgs.isEmpty()) {
            ASSERT_TRUE(peer.Start(tempPath(QStringLiteral("mails-") + QString::fromLatin1(r.name)), r.serverArgs))
                << peer.Error().toStdString();
            port = peer.port;
        } else {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
            probe.close();
        }
        clsSendMail m;
        m.setSMTPHost(r.host.isEmpty() ? QStringLiteral("127.0.0.1") : r.host);
        m.setSMTPPort(port);
        m.setFrom(QStringLiteral("anna@example.org"));
        m.setRecipient(r.recipient.isEmpty() ? QStringLiteral("bert@example.org") : r.recipient);
        m.setMessage(QStringLiteral("Text"));
        m.setConnectTimeout(2);
        m.setMessageTimeout(3);
        m.setConnectRetry(1);
        const Outcome o = Send(m);
        EXPECT_TRUE(o.failed);
        EXPECT_FALSE(o.sent);
        EXPECT_EQ(o.events, 1);
        if (!r.text.isEmpty())
            EXPECT_EQ(o.explanation, r.text);
        else
            EXPECT_FALSE(o.explanation.trimmed().isEmpty());
        EXPECT_EQ(o.statuses.contains(QStringLiteral("Error Occurred, Closing Connection...")), r.quit)
            << o.statuses.join('|').toStdString();
        EXPECT_LT(o.ms, 15000) << "the failure must not hang";
        EXPECT_TRUE(peer.Messages().isEmpty());
    }
}

// A cancel ends the wait and is reported as a cancel, not as a failure; the server is still
// told goodbye.
TEST_F(SmtpServerTest, AbortEndsTheWaitAsACancel) {
    for (const QString& mode : {QStringLiteral("--mute-after-greeting"), QStringLiteral("--stall-first-data")}) {
        SCOPED_TRACE(mode.toStdString());
        QStringList args{mode};
        if (mode == QLatin1String("--stall-first-data"))
            args << QStringLiteral("60");
        StartServer(args);
        clsSendMail m;
        Address(m);
        m.setConnectTimeout(60);
        m.setMessageTimeout(60);
        int cancels = 0;
        QObject::connect(&m, &clsSendMail::SendCancelled, [&] { ++cancels; });
        QTimer::singleShot(500, &m, [&] { m.Abort(); });
        const Outcome o = Send(m);
        EXPECT_FALSE(o.failed) << o.explanation.toStdString();
        EXPECT_FALSE(o.sent);
        EXPECT_EQ(cancels, 1);
        EXPECT_FALSE(o.statuses.contains(QStringLiteral("Error Occurred, Closing Connection...")));
        EXPECT_LT(o.ms, 10000);
        server.Stop();
    }
}

} // namespace
