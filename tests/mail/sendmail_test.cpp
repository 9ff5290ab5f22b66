// The SMTP sender and its Base64, against the loopback aiosmtpd server and scripted peers.

#include "LkhTest.h"
#include "SmtpTestSupport.h"
#include "mail/clsSendMail.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QTcpServer>
#include <QTimeZone>
#include <QTimer>
#include <functional>

namespace {

// Everything one send reports. events counts both the success and the failure signal, so a test
// can require exactly one outcome. progress stays -1 until a Progress signal arrives, and ms is
// the wall time of send().
struct Outcome {
    bool sent = false;
    bool failed = false;
    int events = 0;
    QString explanation;
    QStringList statuses;
    long progress = -1;
    qint64 ms = 0;
};

// The lambdas write into o by reference. The results are read right after send() returns, which is
// correct because send() comes back only once the outcome has been signalled. Call this once per
// clsSendMail, since the connections stay on the object.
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

class SendMailTest : public LkhTest {};

TEST_F(SendMailTest, PropertyRulesKeepTheOldValueAndRecordTheirError) {
    clsSendMail m;
    // Setters refuse values out of range and keep the old one. The port stays at its default 25
    // for both 0 and 70000.
    m.setSMTPPort(0);
    EXPECT_EQ(m.SMTPPort(), 25);
    m.setSMTPPort(70000);
    EXPECT_EQ(m.SMTPPort(), 25);
    // 0 and 121 are both refused, which leaves the default of 10; 120 is accepted as the upper
    // end.
    m.setConnectTimeout(0);
    m.setConnectTimeout(121);
    EXPECT_EQ(m.ConnectTimeout(), 10);
    m.setConnectTimeout(120);
    EXPECT_EQ(m.ConnectTimeout(), 120);
    // 3601 is refused, so the message timeout stays at 60. 21 is refused, so the retry count stays
    // at 5.
    m.setMessageTimeout(3601);
    EXPECT_EQ(m.MessageTimeout(), 60);
    m.setConnectRetry(21);
    EXPECT_EQ(m.ConnectRetry(), 5);
    // An address without a local part is refused, which leaves the sender empty.
    m.setFrom(QStringLiteral("@nobody"));
    EXPECT_TRUE(m.From().isEmpty());
    // Commas in the recipient and display name lists are stored as "; ", the separator used for
    // several recipients.
    m.setRecipient(QStringLiteral("anna@example.org, bert@example.org"));
    EXPECT_EQ(m.Recipient(), QStringLiteral("anna@example.org; bert@example.org"));
    m.setRecipientDisplayName(QStringLiteral("Anna, Bert"));
    EXPECT_EQ(m.RecipientDisplayName(), QStringLiteral("Anna; Bert"));

    // Recorded: the port and the sender; a later valid port withdraws its error.
    m.setSMTPPort(2525);
    // With the port now valid, only the sender error remains. It is reported as soon as send()
    // starts, with CRLF at the end and before any status, so no connection was tried.
    const Outcome o = Send(m);
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.explanation, QStringLiteral("Missing or Invalid Sender E-mail Address\r\n"));
    EXPECT_TRUE(o.statuses.isEmpty()) << "nothing was tried";

    // A valid sender with no recipient fails with its own text.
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
    // Addresses are checked with the static IsValidEmailAddress, so no object is needed. Blanks
    // around the address are allowed, but blanks inside, a second "@" or an angle bracket are not.
    for (const auto& r : rows)
        EXPECT_EQ(clsSendMail::IsValidEmailAddress(r.text), r.valid) << r.name;
}

TEST_F(SendMailTest, BodyLinesEndInCrLf) {
    // CR alone, LF alone and CRLF all become CRLF, for example "a\rb" gives "a\r\nb". An existing
    // CRLF is not doubled, and the text is encoded as UTF-8.
    EXPECT_EQ(clsSendMail::BodyText(QStringLiteral("a\r\nb")), QByteArray("a\r\nb"));
    EXPECT_EQ(clsSendMail::BodyText(QStringLiteral("a\rb")), QByteArray("a\r\nb"));
    EXPECT_EQ(clsSendMail::BodyText(QStringLiteral("a\nb\n")), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(clsSendMail::BodyText(QStringLiteral("Grüße")), QStringLiteral("Grüße").toUtf8());
}

TEST_F(SendMailTest, HeaderTextsCannotStartHeaderLinesAndAreFolded) {
    // HeaderWords turns the CRLF into a blank, so "Bcc:" stays inside the Subject value and cannot
    // begin a header line of its own.
    EXPECT_EQ(clsSendMail::FoldedHeader("Subject", clsSendMail::HeaderWords(QStringLiteral("Hallo\r\nBcc: x@example.org"))),
              QByteArray("Subject: Hallo Bcc: x@example.org"));
    // Only a word holding a non-ASCII character becomes an encoded word; "Preis:" and "5" stay
    // plain.
    EXPECT_EQ(clsSendMail::HeaderWords(QStringLiteral("Preis: 5 €")), (QByteArrayList{"Preis:", "5", "=?UTF-8?B?4oKs?="}));
    // With the second argument true, the first word, which holds a non-ASCII character, becomes
    // one encoded word together with its comma, and "Anna" stays plain.
    EXPECT_EQ(clsSendMail::HeaderWords(QStringLiteral("Müller, Anna"), true),
              (QByteArrayList{"=?UTF-8?B?TcO8bGxlciw=?=", "Anna"}));
    // A display name is quoted and the address goes in angle brackets. Without a name only the
    // bare address remains.
    EXPECT_EQ(clsSendMail::Mailbox(QStringLiteral("Tom"), QStringLiteral("tom@example.org"), false),
              (QByteArrayList{"\"Tom\"", "<tom@example.org>"}));
    EXPECT_EQ(clsSendMail::Mailbox(QString(), QStringLiteral("tom@example.org"), false),
              QByteArrayList{"tom@example.org"});
    // Quotes inside the name are escaped with a backslash inside the quoted string.
    EXPECT_EQ(clsSendMail::FoldedHeader("From", clsSendMail::Mailbox(QStringLiteral("Er sagt \"hi\""),
                                                                     QStringLiteral("a@b.c"), false)),
              QByteArray("From: \"Er sagt \\\"hi\\\"\" <a@b.c>"));
    // Long ASCII text folds at blanks; a run of blanks never makes a line of blanks alone.
    QString words;
    // 34 copies of "Wort  " make 204 characters, with double blanks, so the header has to fold
    // several times.
    while (words.size() < 200)
        words += QStringLiteral("Wort  ");
    const QByteArray folded = clsSendMail::FoldedHeader("Subject", clsSendMail::HeaderWords(words));
    for (const QByteArray& line : folded.split('\n')) {
        EXPECT_LE(line.size(), 77) << line.constData(); // with its CR
        EXPECT_FALSE(line.trimmed().isEmpty());
    }
    // Removing the CRLFs gives back the exact input, so folding only inserts CRLF in front of an
    // existing blank and never drops a character.
    QByteArray unfolded = folded;
    unfolded.replace("\r\n", "");
    EXPECT_EQ(unfolded, "Subject: " + words.toUtf8());
    // The offset in seconds becomes ±hhmm: 3600 gives "+0100", and -5*3600-1800 = -19800 gives
    // "-0530". The day name and a two-digit day come first.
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
    // A minimal valid mail to the test server. The 5-second connect timeout keeps failed connects
    // short.
    void Address(clsSendMail& m, const QString& host = QStringLiteral("127.0.0.1")) {
        m.setSMTPHost(host);
        m.setSMTPPort(server.port);
        m.setFrom(QStringLiteral("anna@example.org"));
        m.setRecipient(QStringLiteral("bert@example.org"));
        m.setSubject(QStringLiteral("Hallo"));
        m.setMessage(QStringLiteral("Text"));
        m.setConnectTimeout(5);
    }
    // Writes to the shared cSettings, so the login stays switched on for later sends in the same
    // test until it is switched off.
    void Auth(const QString& password) {
        cSettings->setBlnMailsSMTPAuth(true);
        cSettings->setStrMailsSMTPAuthUsername(QStringLiteral("tester"));
        cSettings->setStrMailsSMTPAuthPassword(password);
    }
    // The trust rules with the test authority of a --tls-dir server.
    static CurlTrust TestTrust(const QString& tls) {
        // Only the CA file is set; the server's --tls-dir writes its authority there as ca.pem.
        CurlTrust trust;
        trust.strCaFile = tls + QStringLiteral("/ca.pem");
        return trust;
    }
    SmtpTestServer server;
};

TEST_F(SmtpServerTest, MessageArrivesAsTheStrictParserReadsIt) {
    StartServer();
    clsSendMail m;
    Address(m);
    m.setFromDisplayName(QStringLiteral("Anna Äpfel"));
    m.setRecipient(QStringLiteral("bert@example.org, carla@example.org"));
    // The trailing ";" splits the names like the recipients. Bert gets "Bert", and carla gets an
    // empty name, so she appears as a bare address in To.
    m.setRecipientDisplayName(QStringLiteral("Bert;"));
    // The CRLF becomes a blank, so the subject arrives with two blanks before "Bcc:", and no Bcc
    // header exists.
    m.setSubject(QStringLiteral("Grüße für 5 € \r\nBcc: spion@example.org"));
    m.setXMailer(QStringLiteral("Linkhort 3.0.0"));
    const QString longLine(1200, QLatin1Char('y'));
    // The line starting with a dot tests dot-stuffing. The 1200-character line must survive
    // quoted-printable soft breaks.
    const QString message = QStringLiteral("Hallo Bert,\r\n.punkt am Anfang\r\nÄrger kostet 5 €\r\n") + longLine;
    m.setMessage(message);
    const Outcome o = Send(m);
    ASSERT_TRUE(o.sent) << o.explanation.toStdString();
    EXPECT_EQ(o.events, 1);
    EXPECT_EQ(o.progress, 100);
    // A successful send reports each step in this order, ending with the closing of the
    // connection.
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
    // Exactly one Message-ID, whose domain is taken from the sender address.
    EXPECT_EQ(mail.headerCount(QStringLiteral("Message-ID")), 1);
    EXPECT_TRUE(mail.header(QStringLiteral("Message-ID")).endsWith(QStringLiteral("@example.org>")));
    EXPECT_EQ(mail.partHeader(QStringLiteral("Content-Transfer-Encoding")), QStringLiteral("quoted-printable"));
    EXPECT_EQ(mail.json.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
    const QDateTime date = QDateTime::fromString(mail.header(QStringLiteral("Date")), Qt::RFC2822Date);
    EXPECT_TRUE(date.isValid()) << mail.header(QStringLiteral("Date")).toStdString();
    // The Date header must parse as RFC 2822 and lie within two minutes of now.
    EXPECT_LT(qAbs(date.secsTo(QDateTime::currentDateTime())), 120);

    // The body comes back whole: the dot unstuffed, the long line in one piece, the umlauts
    // and "€"; on the wire it was stuffed and no line was longer than 76 characters.
    EXPECT_EQ(mail.body(), QString::fromUtf8(clsSendMail::BodyText(message)));
    // On the wire the leading dot is doubled; the parser removes it again.
    EXPECT_TRUE(mail.wire().contains(QStringLiteral("\r\n..punkt am Anfang\r\n")));
    // The multipart boundary line is exempt from the 76-character limit; every other raw line must
    // stay within it.
    for (const QString& line : mail.rawLines())
        if (!line.startsWith(QLatin1String("Content-Type: multipart/"))) { // libcurl's boundary
            EXPECT_LE(line.size(), 76) << line.toStdString();
        }
}

// What the sender must get right with servers and texts of every kind: one row each, the mail
// as the strict parser reads it or the failure as the user reads it.
TEST_F(SmtpServerTest, ServersAndTextsOfEveryKind) {
    // 20 characters of prefix plus 1480 make a link of 1500 characters, more than the SMTP line
    // limit of 998.
    const QString link = QStringLiteral("https://example.org/") + QString(1480, QLatin1Char('a'));
    const QString umlauts = QStringLiteral("Grüße aus Köln: Äpfel, Öl und Übermut für 5 €\r\n");
    const QString longName =
        QStringLiteral("Änne-Bärbel Müller-Lüdenscheidt von der Großen Straße, Übersee-Öl & Söhne");
    const QString longSubject = QStringLiteral("Überraschung: die schönsten Links über Bücher, Flüsse, "
                                               "Wälder, Gärten, Höfe, Brücken, Türme und Mühlen für lange Abende");
    const auto strict = [](const ReceivedMail& mail) {
        EXPECT_TRUE(mail.error().isEmpty()) << mail.error().toStdString();
        EXPECT_TRUE(mail.json.value(QStringLiteral("defects")).toArray().isEmpty());
    };
    // True only when every character of the raw message is below 128, that is pure 7-bit.
    const auto noEightBit = [](const ReceivedMail& mail) {
        for (QChar c : mail.wire())
            if (c.unicode() >= 128)
                return false;
        return true;
    };
    // The encoded words of a field hold whole words: one that follows another encoded word
    // starts with the blank between them (the blank between the two does not count), else it
    // stands after a blank of the line; each is UTF-8 on its own; no line is over 76
    // characters. Gives the number of encoded words that follow another.
    const auto wordsWhole = [](const QString& wire, const QString& field) {
        // The field's first line is found first, then each continuation line starting with a blank
        // is appended, and the length of each physical line is checked.
        const QStringList lines = wire.split(QStringLiteral("\r\n"));
        QString value;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines[i].startsWith(field + QStringLiteral(": ")))
                continue;
            value = lines[i];
            EXPECT_LE(lines[i].size(), 76) << lines[i].toStdString();
            while (i + 1 < lines.size() && lines[i + 1].startsWith(QLatin1Char(' '))) {
                value += lines[++i];
                EXPECT_LE(lines[i].size(), 76) << lines[i].toStdString();
            }
            break;
        }
        EXPECT_FALSE(value.isEmpty()) << field.toStdString();
        static const QRegularExpression word(QStringLiteral("^=\\?UTF-8\\?B\\?([^?]*)\\?=$"),
                                             QRegularExpression::CaseInsensitiveOption);
        int adjacent = 0;
        bool lastEncoded = false;
        // Tokens are split at blanks; a plain token resets the run of adjacent encoded words.
        for (const QString& token : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const auto match = word.match(token);
            if (!match.hasMatch()) {
                lastEncoded = false;
                continue;
            }
            const QByteArray bytes = QByteArray::fromBase64(match.captured(1).toLatin1());
            const QString text = QString::fromUtf8(bytes);
            // Decoding and re-encoding must give the same bytes. If a multi-byte character had
            // been cut between two words, this would differ.
            EXPECT_EQ(text.toUtf8(), bytes) << "a character split between two words";
            // Readers drop the whitespace between two adjacent encoded words. So the second of two
            // adjacent words must carry the separating blank itself, as its first character.
            if (lastEncoded) {
                ++adjacent;
                EXPECT_TRUE(text.startsWith(QLatin1Char(' '))) << "split inside a word: " << text.toStdString();
            }
            lastEncoded = true;
        }
        return adjacent;
    };

    // One case: the server's arguments, a hook that changes the mail before sending, and the
    // checks on the outcome and the received mails.
    const struct Row {
        const char* name;
        QStringList serverArgs;
        std::function<void(clsSendMail&)> setUp;
        std::function<void(const Outcome&, const QList<ReceivedMail>&)> check;
    } rows[] = {
        {"login with AUTH PLAIN only",
         {QStringLiteral("--auth-required"), QStringLiteral("--auth-mechanisms"), QStringLiteral("PLAIN")},
         [this](clsSendMail&) { Auth(QStringLiteral("geheim")); },
         [](const Outcome& o, const QList<ReceivedMail>& mails) {
             ASSERT_TRUE(o.sent) << o.explanation.toStdString();
             ASSERT_EQ(mails.size(), 1);
             EXPECT_TRUE(mails[0].json.value(QStringLiteral("authenticated")).toBool());
         }},
        {"login with CRAM-MD5 only",
         {QStringLiteral("--auth-required"), QStringLiteral("--auth-mechanisms"), QStringLiteral("CRAM-MD5")},
         [this](clsSendMail&) { Auth(QStringLiteral("geheim")); },
         [](const Outcome& o, const QList<ReceivedMail>& mails) {
             ASSERT_TRUE(o.sent) << o.explanation.toStdString();
             ASSERT_EQ(mails.size(), 1);
             EXPECT_TRUE(mails[0].json.value(QStringLiteral("authenticated")).toBool());
         }},
        {"a link of 1,500 characters arrives whole",
         {},
         [&](clsSendMail& m) { m.setMessage(QStringLiteral("Hier der Link:\r\n") + link + QStringLiteral("\r\nEnde")); },
         [&](const Outcome& o, const QList<ReceivedMail>& mails) {
             ASSERT_TRUE(o.sent) << o.explanation.toStdString();
             ASSERT_EQ(mails.size(), 1);
             strict(mails[0]);
             EXPECT_EQ(mails[0].body(), QStringLiteral("Hier der Link:\r\n") + link + QStringLiteral("\r\nEnde"));
             // No wire line may exceed the SMTP limit of 998 characters, even though the link is
             // longer.
             for (const QString& line : mails[0].wire().split(QStringLiteral("\r\n")))
                 EXPECT_LE(line.size(), 998);
         }},
        {"umlauts in 7 bits to a server without 8BITMIME",
         {QStringLiteral("--no-8bitmime")},
         [&](clsSendMail& m) { m.setMessage(umlauts); },
         [&](const Outcome& o, const QList<ReceivedMail>& mails) {
             ASSERT_TRUE(o.sent) << o.explanation.toStdString();
             ASSERT_EQ(mails.size(), 1);
             strict(mails[0]);
             EXPECT_TRUE(noEightBit(mails[0])) << mails[0].wire().toStdString();
             EXPECT_EQ(mails[0].body(), umlauts);
             EXPECT_FALSE(mails[0].json.value(QStringLiteral("mail_options")).toArray().contains(
                 QStringLiteral("BODY=8BITMIME")));
         }},
        {"long display name and subject with umlauts, folded between words",
         {},
         [&](clsSendMail& m) {
             m.setFromDisplayName(longName);
             m.setSubject(longSubject);
         },
         [&](const Outcome& o, const QList<ReceivedMail>& mails) {
             ASSERT_TRUE(o.sent) << o.explanation.toStdString();
             ASSERT_EQ(mails.size(), 1);
             strict(mails[0]);
             EXPECT_EQ(mails[0].header(QStringLiteral("From")),
                       QStringLiteral("\"") + longName + QStringLiteral("\" <anna@example.org>"));
             EXPECT_EQ(mails[0].header(QStringLiteral("Subject")), longSubject);
             wordsWhole(mails[0].wire(), QStringLiteral("From"));
             // The long subject must produce at least one pair of adjacent encoded words, so the
             // word-run rule is really exercised.
             EXPECT_GT(wordsWhole(mails[0].wire(), QStringLiteral("Subject")), 0) << "a run of words split";
         }},
        {"EHLO with the machine's name",
         {},
         [](clsSendMail&) {},
         [](const Outcome& o, const QList<ReceivedMail>& mails) {
             ASSERT_TRUE(o.sent) << o.explanation.toStdString();
             ASSERT_EQ(mails.size(), 1);
             const QString name = QSysInfo::machineHostName();
             // EHLO carries the machine's host name, or "localhost" when that is empty.
             EXPECT_EQ(mails[0].ehlo(), name.isEmpty() ? QStringLiteral("localhost") : name);
         }},
        {"421 to EHLO, the server closes",
         {QStringLiteral("--ehlo-421")},
         [](clsSendMail&) {},
         [](const Outcome& o, const QList<ReceivedMail>&) {
             EXPECT_TRUE(o.failed);
             EXPECT_EQ(o.explanation, QStringLiteral("Der Server nimmt zurzeit keine Mail an und hat die Verbindung "
                                                     "beendet: 4.3.2 Dienst nicht verfuegbar, Verbindung wird "
                                                     "geschlossen\r\n"));
             // A 421 followed by a closed connection ends the send at once, with the server's
             // reply in the explanation.
             EXPECT_LT(o.ms, 3000);
         }},
        {"421 to EHLO, the server stays",
         {QStringLiteral("--ehlo-421-linger")},
         [](clsSendMail&) {},
         [](const Outcome& o, const QList<ReceivedMail>&) {
             EXPECT_TRUE(o.failed);
             EXPECT_TRUE(o.explanation.startsWith(QStringLiteral("Der Server nimmt zurzeit keine Mail an")))
                 << o.explanation.toStdString();
             EXPECT_LT(o.ms, 3000) << "no wait for a server that has said goodbye";
         }},
        {"a reply without end",
         {QStringLiteral("--endless-reply")},
         [](clsSendMail&) {},
         [](const Outcome& o, const QList<ReceivedMail>&) {
             EXPECT_TRUE(o.failed);
             EXPECT_EQ(o.explanation,
                       QStringLiteral("Die Antwort des Servers nimmt kein Ende: 250-scripted Willkommen …\r\n"));
             // The bound is 5 seconds, the timeout set by the loop, plus 2 seconds of slack. The
             // explanation cuts the endless reply after its first line.
             EXPECT_LT(o.ms, 5000 + 2000) << "within the time limit";
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Rows with a login change the shared settings, so every row starts with the login
        // switched off.
        cSettings->setBlnMailsSMTPAuth(false);
        // Each row gets its own server and its own mail directory named after the row, so mails
        // never mix between rows.
        SmtpTestServer peer;
        ASSERT_TRUE(peer.Start(tempPath(QStringLiteral("mails-") + QString::fromLatin1(r.name)), r.serverArgs))
            << peer.Error().toStdString();
        clsSendMail m;
        m.setSMTPHost(QStringLiteral("127.0.0.1"));
        m.setSMTPPort(peer.port);
        m.setFrom(QStringLiteral("anna@example.org"));
        m.setRecipient(QStringLiteral("bert@example.org"));
        m.setSubject(QStringLiteral("Hallo"));
        m.setMessage(QStringLiteral("Text"));
        m.setConnectTimeout(5);
        // A single connect attempt, so failing rows are not repeated.
        m.setConnectRetry(1);
        r.setUp(m);
        const Outcome o = Send(m);
        // Every row, successful or not, must signal exactly one outcome.
        EXPECT_EQ(o.events, 1);
        r.check(o, peer.Messages());
    }
}

// Without setXMailer the mail carries the class's default X-Mailer, and without display names both
// addresses are bare.
TEST_F(SmtpServerTest, PlainAddressesAndTheDefaultMailer) {
    StartServer();
    clsSendMail m;
    Address(m);
    const Outcome o = Send(m);
    ASSERT_TRUE(o.sent) << o.explanation.toStdString();
    const auto mails = server.Messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].header(QStringLiteral("To")), QStringLiteral("bert@example.org"));
    EXPECT_EQ(mails[0].header(QStringLiteral("From")), QStringLiteral("anna@example.org"));
    EXPECT_EQ(mails[0].headerCount(QStringLiteral("MIME-Version")), 1);
    EXPECT_EQ(mails[0].header(QStringLiteral("X-Mailer")), QStringLiteral("Mailkutsche"));
    EXPECT_EQ(mails[0].body(), QStringLiteral("Text"));
}

TEST_F(SmtpServerTest, AuthLoginOnTheLoopbackHost) {
    StartServer({QStringLiteral("--auth-required")});
    {
        Auth(QStringLiteral("geheim"));
        clsSendMail m;
        Address(m);
        const Outcome o = Send(m);
        ASSERT_TRUE(o.sent) << o.explanation.toStdString();
        // A server that requires login gets the login step, whose status appears among the others.
        EXPECT_TRUE(o.statuses.contains(QStringLiteral("Sending Login Authentication...")));
        ASSERT_EQ(server.Messages().size(), 1);
        EXPECT_TRUE(server.Messages()[0].json.value(QStringLiteral("authenticated")).toBool());
        // The password must never appear in a status text.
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
    // The login is configured but the server offers no AUTH, so the sender goes on without a login
    // and reports that in a status.
    EXPECT_TRUE(o.statuses.contains(QStringLiteral("Login Not Supported by Host, Continuing...")));
}

TEST_F(SmtpServerTest, StartTlsIsUsedWhenOfferedAndVerified) {
    const QString tls = tempPath(QStringLiteral("tls"));
    StartServer({QStringLiteral("--tls-dir"), tls, QStringLiteral("--auth")});
    Auth(QStringLiteral("geheim"));
    {
        // Not trusted yet: the certificate check fails, says why and names what was refused.
        clsSendMail m;
        Address(m);
        const Outcome o = Send(m);
        // Without a trusted authority the TLS handshake fails. TrustProblem keeps the refused
        // certificate with its fingerprint, and the window offers that to the user.
        EXPECT_TRUE(o.failed);
        EXPECT_TRUE(o.explanation.startsWith(QStringLiteral("Dem Zertifikat des Servers 127.0.0.1:%1 wird nicht "
                                                            "vertraut: ").arg(server.port)))
            << o.explanation.toStdString();
        EXPECT_TRUE(m.TrustProblem().blnPresent);
        EXPECT_FALSE(m.TrustProblem().strFingerprint.isEmpty());
        EXPECT_TRUE(server.Messages().isEmpty());
    }
    clsSendMail m;
    Address(m);
    // Trusting the test authority lets STARTTLS succeed, and the login then happens over the
    // encrypted connection.
    m.setTrust(TestTrust(tls));
    const Outcome o = Send(m);
    ASSERT_TRUE(o.sent) << o.explanation.toStdString();
    ASSERT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(server.Messages()[0].json.value(QStringLiteral("tls")).toBool());
    EXPECT_TRUE(server.Messages()[0].json.value(QStringLiteral("authenticated")).toBool());
}

TEST_F(SmtpServerTest, ImplicitTls) {
    const QString tls = tempPath(QStringLiteral("tls"));
    StartServer({QStringLiteral("--tls-dir"), tls, QStringLiteral("--implicit-tls")});
    clsSendMail m;
    Address(m);
    m.setTrust(TestTrust(tls));
    // With implicit TLS the connection is encrypted from the start, without STARTTLS.
    m.setBlnImplicitTLS(true);
    const Outcome o = Send(m);
    ASSERT_TRUE(o.sent) << o.explanation.toStdString();
    ASSERT_EQ(server.Messages().size(), 1);
    EXPECT_TRUE(server.Messages()[0].json.value(QStringLiteral("tls")).toBool());
}

TEST_F(SmtpServerTest, NoPasswordOverAPlainConnectionToAnotherHost) {
    // Takes a non-loopback IPv4 address of this machine, the last one found, so the server is not
    // on the loopback host.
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
    // To a host other than the loopback, a server without encryption gets no password, and the
    // send fails before any mail is sent.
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
            // Listening on a free port and closing it again leaves a port that nobody listens on,
            // which gives a refused connection.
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
        // Short timeouts of 2 and 3 seconds with a single attempt keep every failing row well
        // under the 15-second bound.
        m.setConnectTimeout(2);
        m.setMessageTimeout(3);
        m.setConnectRetry(1);
        const Outcome o = Send(m);
        EXPECT_TRUE(o.failed);
        EXPECT_FALSE(o.sent);
        EXPECT_EQ(o.events, 1);
        // Rows without a fixed text only require a non-blank explanation.
        if (!r.text.isEmpty())
            EXPECT_EQ(o.explanation, r.text);
        else
            EXPECT_FALSE(o.explanation.trimmed().isEmpty());
        // quit says whether the closing status appears. A dropped connection or an over-long reply
        // line ends without QUIT.
        EXPECT_EQ(o.statuses.contains(QStringLiteral("Error Occurred, Closing Connection...")), r.quit)
            << o.statuses.join('|').toStdString();
        EXPECT_LT(o.ms, 15000) << "the failure must not hang";
        EXPECT_TRUE(peer.Messages().isEmpty());
    }
}

// A cancel ends the wait and is reported as a cancel, not as a failure; the server is still
// told goodbye.
TEST_F(SmtpServerTest, AbortEndsTheWaitAsACancel) {
    // Two waiting points: a reply after the greeting that never comes, and the 60-second stall of
    // the first DATA.
    for (const QString& mode : {QStringLiteral("--mute-after-greeting"), QStringLiteral("--stall-first-data")}) {
        SCOPED_TRACE(mode.toStdString());
        QStringList args{mode};
        if (mode == QLatin1String("--stall-first-data"))
            args << QStringLiteral("60");
        StartServer(args);
        clsSendMail m;
        Address(m);
        // Timeouts of 60 seconds, so only Abort can end the wait within the 10-second bound.
        m.setConnectTimeout(60);
        m.setMessageTimeout(60);
        int cancels = 0;
        QObject::connect(&m, &clsSendMail::SendCancelled, [&] { ++cancels; });
        // The timer fires during send()'s wait and calls Abort from inside it.
        QTimer::singleShot(500, &m, [&] { m.Abort(); });
        const Outcome o = Send(m);
        EXPECT_FALSE(o.failed) << o.explanation.toStdString();
        EXPECT_FALSE(o.sent);
        // A cancel gives exactly one SendCancelled and neither SendFailed nor SendSuccesful. The
        // error-closing status does not appear.
        EXPECT_EQ(cancels, 1);
        EXPECT_FALSE(o.statuses.contains(QStringLiteral("Error Occurred, Closing Connection...")));
        EXPECT_LT(o.ms, 10000);
        // The server is stopped so the next mode can start the fixture's server again.
        server.Stop();
    }
}

} // namespace
