#include "mail/clsSendMail.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/clsWait.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "mail/clsBase64.h"
#include "net/CSocket.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

namespace {
const QString kErrPort = QStringLiteral("Invalid Remote Port");
const QString kErrSender = QStringLiteral("Missing or Invalid Sender E-mail Address");
const QString kErrRecipient = QStringLiteral("Missing or Invalid Recipient E-mail Address");
const QString kErrNoRecipient = QStringLiteral("No Recipient E-mail Address Specified");
const QString kErrTimeout = QStringLiteral("Timeout occurred: The SMTP Host did not respond to the request");
const QString kErrPlainPassword = QStringLiteral(
    "Der Server bietet keine verschlüsselte Verbindung an; das Kennwort wird nicht unverschlüsselt gesendet.");
const QString kErrClosed = QStringLiteral("Der Server hat die Verbindung unerwartet getrennt.");
const QString kErrLongReply = QStringLiteral("Der Server hat eine zu lange Antwortzeile gesendet.");

// A reply line longer than this is not SMTP; the server is not followed any further.
constexpr qsizetype kMaxReplyLine = 64 * 1024;
// The longest line the wire allows, without its CR LF.
constexpr int kMaxLine = 998;

bool IsAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 128)
            return false;
    return true;
}

QString WithoutLineBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The domain part of an address, as far as it is a plain host name (it goes into EHLO and the
// Message-ID).
QString DomainOf(const QString& address) {
    const QString domain = address.mid(address.indexOf(QLatin1Char('@')) + 1).trimmed();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.-]+$"));
    return plain.match(domain).hasMatch() ? domain : QStringLiteral("localhost");
}
} // namespace

clsSendMail::clsSendMail(QObject* parent) : QObject(parent), m_socket(new CSocket(this)) {
    connect(m_socket, &CSocket::Connected, this, [this] {
        m_connected = true;
        m_closed = false;
        m_encrypted = m_socket->blnTLS();
        Wake();
    });
    connect(m_socket, &CSocket::Encrypted, this, [this] {
        m_encrypted = true;
        Wake();
    });
    connect(m_socket, &CSocket::DataArrival, this, [this](const QByteArray& data, const QString&) { OnData(data); });
    connect(m_socket, &CSocket::Error, this, &clsSendMail::OnError);
    connect(m_socket, &CSocket::Closed, this, &clsSendMail::OnClosed);
}

clsSendMail::~clsSendMail() {
    if (m_wait)
        m_wait->Cancel();
    Shutdown();
}

void clsSendMail::setSMTPPort(int v) {
    if (v >= 1 && v <= 65535) {
        m_port = v;
        Withdraw(kErrPort);
    } else {
        Record(kErrPort);
    }
}

void clsSendMail::setFrom(const QString& v) {
    if (IsValidEmailAddress(v)) {
        m_from = v.trimmed();
        Withdraw(kErrSender);
    } else {
        Record(kErrSender);
    }
}

void clsSendMail::setRecipient(const QString& v) {
    QString text = v;
    text.replace(QLatin1Char(','), QLatin1Char(';'));
    bool ok = true;
    for (const QString& part : text.split(QLatin1Char(';')))
        ok = ok && IsValidEmailAddress(part);
    if (ok) {
        m_recipient = text;
        Withdraw(kErrRecipient);
    } else {
        Record(kErrRecipient);
    }
}

void clsSendMail::setRecipientDisplayName(const QString& v) {
    m_recipientName = v;
    m_recipientName.replace(QLatin1Char(','), QLatin1Char(';'));
}

void clsSendMail::setConnectTimeout(int v) {
    if (v >= 1 && v <= 120)
        m_connectTimeout = v;
}

void clsSendMail::setMessageTimeout(int v) {
    if (v >= 1 && v <= 3600)
        m_messageTimeout = v;
}

void clsSendMail::setConnectRetry(int v) {
    if (v >= 1 && v <= 20)
        m_connectRetry = v;
}

bool clsSendMail::IsValidEmailAddress(const QString& strText) {
    const QString text = strText.trimmed();
    if (text.isEmpty())
        return false;
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 1 || text.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    for (QChar c : text)
        if (c.unicode() <= 32 || c == QLatin1Char('<') || c == QLatin1Char('>') || c.unicode() == 127)
            return false;
    return true;
}

void clsSendMail::Record(const QString& strError) {
    for (const QString& e : std::as_const(m_errors))
        if (e.compare(strError, Qt::CaseInsensitive) == 0)
            return;
    m_errors << strError;
}

void clsSendMail::Withdraw(const QString& strError) {
    m_errors.removeIf([&](const QString& e) { return e.compare(strError, Qt::CaseInsensitive) == 0; });
}

void clsSendMail::ResetGlobals() {
    m_connected = m_socket && m_socket->State() == CSocket::sckConnected;
    m_replies.clear();
    m_pendingLines.clear();
    m_in.clear();
    m_failPending = false;
}

void clsSendMail::Shutdown() {
    if (!m_socket)
        return;
    if (m_socket->State() != CSocket::sckClosed)
        m_socket->Disconnect();
}

void clsSendMail::Abort() {
    m_cancelled = true;
    m_failPending = true;
    Wake();
}

void clsSendMail::Wake() {
    if (m_wait)
        m_wait->Finish();
}

QStringList clsSendMail::Addresses() const {
    return m_recipient.split(QLatin1Char(';'));
}

// ---- the wire --------------------------------------------------------------------------------

void clsSendMail::SendRaw(const QByteArray& data) {
    if (m_socket->State() == CSocket::sckConnected)
        m_socket->SendData(data);
}

void clsSendMail::OnData(const QByteArray& data) {
    m_in += data;
    for (;;) {
        const qsizetype end = m_in.indexOf('\n');
        if (end < 0)
            break;
        QString line = QString::fromUtf8(m_in.left(end));
        m_in.remove(0, end + 1);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        m_pendingLines << line.left(1000);
        // "250-..." goes on; "250 ..." (or a line too short for the mark) ends the reply.
        if (line.size() >= 4 && line.at(3) == QLatin1Char('-') && m_pendingLines.size() < 1000)
            continue;
        Reply reply;
        reply.code = m_pendingLines.first().left(3).toInt();
        QStringList texts;
        for (const QString& l : std::as_const(m_pendingLines))
            texts << TrimControl(l.mid(4));
        reply.text = texts.join(QLatin1Char('\n'));
        reply.whole = m_pendingLines.join(QLatin1Char('\n'));
        m_pendingLines.clear();
        // Help and status replies carry nothing the sending waits for.
        if (reply.code == 211 || reply.code == 214)
            continue;
        m_replies.enqueue(reply);
    }
    if (m_in.size() > kMaxReplyLine) {
        m_in.clear();
        Record(kErrLongReply);
        m_failPending = true;
        m_socket->Disconnect();
    }
    Wake();
}

void clsSendMail::OnError(int, const QString& description) {
    Record(description.isEmpty() ? kErrClosed : description);
    m_failPending = true;
    Wake();
}

void clsSendMail::OnClosed() {
    m_closed = true;
    m_connected = false;
    Wake();
}

bool clsSendMail::Await(const std::function<bool()>& condition, int seconds) {
    QElapsedTimer timer;
    timer.start();
    const qint64 limit = qint64(seconds) * 1000;
    while (!condition() && !m_abort && !m_failPending) {
        const qint64 left = limit - timer.elapsed();
        if (left <= 0)
            break;
        clsWait wait;
        m_wait = &wait;
        const auto result = wait.Run(left);
        m_wait = nullptr;
        if (result == clsWait::Cancelled)
            m_abort = true;
    }
    // A failure the socket reported wins over what came with it (a close after an error).
    if (m_failPending && !m_abort && !m_failing) {
        Fail();
        return false;
    }
    return condition();
}

bool clsSendMail::NextReply(Reply& reply, int seconds) {
    // A connection that ends while a reply is awaited fails at once instead of at the time limit.
    const bool ok = Await([this] { return !m_replies.isEmpty() || m_closed; }, seconds);
    if (ok && !m_replies.isEmpty()) {
        reply = m_replies.dequeue();
        return true;
    }
    if (m_abort)
        return false;
    if (ok && m_closed) {
        Record(kErrClosed);
        Fail();
        return false;
    }
    TimeoutFail();
    return false;
}

bool clsSendMail::Command(const QByteArray& command, std::initializer_list<int> ok, int seconds, Reply* out) {
    SendRaw(command + "\r\n");
    Reply reply;
    if (!NextReply(reply, seconds))
        return false;
    if (out)
        *out = reply;
    if (std::find(ok.begin(), ok.end(), reply.code) != ok.end())
        return true;
    Record(reply.text.isEmpty() ? reply.whole : reply.text);
    Fail();
    return false;
}

void clsSendMail::Fail() {
    if (m_failing)
        return;
    m_failing = true;
    // What went wrong besides does not matter once the user has cancelled.
    const bool cancelled = m_cancelled;
    QString explanation;
    for (const QString& e : std::as_const(m_errors))
        explanation += e + QStringLiteral("\r\n");
    m_errors.clear();
    m_abort = true;
    if (cancelled)
        Q_EMIT SendCancelled();
    else
        Q_EMIT SendFailed(explanation);
    if (m_socket->State() == CSocket::sckConnected) {
        Q_EMIT Status(cancelled ? QStringLiteral("Closing Connection...")
                                : QStringLiteral("Error Occurred, Closing Connection..."));
        m_replies.clear();
        SendRaw("QUIT\r\n");
        // The abort flag would end the wait at once: QUIT gets its own short chance.
        m_abort = false;
        m_failPending = false;
        Await([this] { return !m_replies.isEmpty() || m_closed; }, 2);
        m_abort = true;
    }
    // A socket that never got a handle (a host that does not resolve) is closed by Disconnect
    // at once; one that is connected closes within the wait or is dropped after it.
    if (m_socket->State() != CSocket::sckClosed)
        m_socket->Disconnect();
    m_failing = false;
}

void clsSendMail::TimeoutFail() {
    Record(kErrTimeout);
    Fail();
}

// ---- the conversation ------------------------------------------------------------------------

bool clsSendMail::Hello(const QString& domain) {
    Reply reply;
    SendRaw("EHLO " + domain.toUtf8() + "\r\n");
    if (!NextReply(reply, m_connectTimeout))
        return false;
    if (reply.code != 250) {
        // A server that knows no extensions still takes the old greeting.
        if (!Command("HELO " + domain.toUtf8(), {250}, m_connectTimeout, &reply))
            return false;
    }
    m_capabilities = reply.text.split(QLatin1Char('\n'));
    return true;
}

bool clsSendMail::Login(const QString& user, const QString& password) {
    SendRaw("AUTH LOGIN\r\n");
    for (int round = 0; round < 4; ++round) {
        Reply reply;
        if (!NextReply(reply, 10))
            return false;
        if (reply.code == 235)
            return true;
        if (reply.code != 334) {
            Record(reply.text.isEmpty() ? reply.whole : reply.text);
            Fail();
            return false;
        }
        // Servers word their prompts differently ("Username:", "User Name"); a prompt that
        // names neither is answered by its place: first the user, then the password.
        const QString prompt = clsBase64::Decode(reply.text);
        const bool askUser = prompt.contains(QLatin1String("user"), Qt::CaseInsensitive);
        const bool askPassword = prompt.contains(QLatin1String("pass"), Qt::CaseInsensitive);
        if (askUser || (!askPassword && round == 0))
            SendRaw(clsBase64::Encode(user).toLatin1() + "\r\n");
        else if (askPassword || round == 1)
            SendRaw(clsBase64::Encode(password).toLatin1() + "\r\n");
        else
            SendRaw("*\r\n");
    }
    Record(kErrTimeout);
    Fail();
    return false;
}

void clsSendMail::send() {
    m_cancelled = false;
    const bool auth = cSettings->blnMailsSMTPAuth();
    QString user, password;
    if (auth) {
        user = cSettings->strMailsSMTPAuthUsername();
        password = m_authPassword.value_or(cSettings->strMailsSMTPAuthPassword());
        if (!m_authPassword && password.trimmed().isEmpty()) {
            const auto answer =
                cErrors->AskPassword(QStringLiteral("Bitte geben Sie das Kennwort für den SMTP-Server an:"));
            if (!answer)
                return;
            password = *answer;
        }
    }
    if (m_recipient.isEmpty())
        Record(kErrNoRecipient);
    if (!m_errors.isEmpty()) {
        Fail();
        return;
    }

    ResetGlobals();
    m_abort = false;
    m_closed = false;
    m_encrypted = false;
    Q_EMIT Status(QStringLiteral("Connecting to Server..."));
    for (int attempt = 0; attempt < m_connectRetry && !m_connected; ++attempt) {
        m_connected = false;
        m_closed = false;
        m_socket->setBlnTLS(blnImplicitTLS());
        m_socket->Connect(m_host, m_port);
        Await([this] { return m_connected; }, m_connectTimeout);
        if (m_abort)
            return;
    }
    if (!m_connected) {
        TimeoutFail();
        return;
    }

    Q_EMIT Status(QStringLiteral("Initializing Communications..."));
    Reply greeting;
    if (!NextReply(greeting, m_connectTimeout))
        return;
    if (greeting.code != 220) {
        Record(greeting.text.isEmpty() ? greeting.whole : greeting.text);
        Fail();
        return;
    }
    const QString domain = DomainOf(m_from);
    if (!Hello(domain))
        return;
    const auto offers = [this](const QString& word) {
        for (const QString& c : std::as_const(m_capabilities))
            if (c.section(QLatin1Char(' '), 0, 0).compare(word, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!m_encrypted && offers(QStringLiteral("STARTTLS"))) {
        Q_EMIT Status(QStringLiteral("Starting Encryption..."));
        if (!Command("STARTTLS", {220}, m_connectTimeout))
            return;
        m_socket->StartTLS(m_host);
        if (!Await([this] { return m_encrypted; }, m_connectTimeout)) {
            if (!m_abort)
                TimeoutFail();
            return;
        }
        // What the server offered before the encryption no longer counts.
        if (!Hello(domain))
            return;
    }

    if (auth) {
        bool loginOffered = false;
        for (const QString& c : std::as_const(m_capabilities)) {
            const QString upper = c.toUpper();
            if ((upper.startsWith(QLatin1String("AUTH ")) || upper.startsWith(QLatin1String("AUTH="))) &&
                upper.mid(5).split(QLatin1Char(' ')).contains(QLatin1String("LOGIN")))
                loginOffered = true;
        }
        if (loginOffered) {
            if (!m_encrypted && !IsLoopbackHost(m_host)) {
                Record(kErrPlainPassword);
                Fail();
                return;
            }
            Q_EMIT Status(QStringLiteral("Sending Login Authentication..."));
            if (!Login(user, password))
                return;
        } else {
            Q_EMIT Status(QStringLiteral("Login Not Supported by Host, Continuing..."));
        }
    }

    const QByteArray body = PrepareBody(m_message);
    Q_EMIT Status(QStringLiteral("Sending Sender Information..."));
    QByteArray mailFrom = "MAIL FROM:<" + m_from.toUtf8() + ">";
    if (!IsAscii(body) && offers(QStringLiteral("8BITMIME")))
        mailFrom += " BODY=8BITMIME";
    if (!Command(mailFrom, {250}, m_connectTimeout))
        return;

    Q_EMIT Status(QStringLiteral("Sending Recipient Information..."));
    for (const QString& address : Addresses())
        if (!Command("RCPT TO:<" + address.trimmed().toUtf8() + ">", {250, 251}, m_connectTimeout))
            return;

    Q_EMIT Status(QStringLiteral("Sending Message..."));
    if (!Command("DATA", {354}, m_connectTimeout))
        return;
    SendRaw(HeaderLines(QDateTime::currentDateTime()) + "\r\n" + body + "\r\n\r\n.\r\n");
    Reply accepted;
    if (!NextReply(accepted, m_messageTimeout))
        return;
    if (accepted.code != 250) {
        Record(accepted.text.isEmpty() ? accepted.whole : accepted.text);
        Fail();
        return;
    }

    Q_EMIT Status(QStringLiteral("Closing Connection..."));
    SendRaw("QUIT\r\n");
    Await([this] { return !m_replies.isEmpty() || m_closed; }, 2);
    Q_EMIT Progress(100);
    Q_EMIT SendSuccesful();
    Shutdown();
}

// ---- the message -----------------------------------------------------------------------------

QByteArray clsSendMail::PrepareBody(const QString& strMessage) {
    QStringList lines;
    if (strMessage.contains(QLatin1String("\r\n")))
        lines = strMessage.split(QStringLiteral("\r\n"));
    else if (strMessage.contains(QLatin1Char('\r')))
        lines = strMessage.split(QLatin1Char('\r'));
    else
        lines = strMessage.split(QLatin1Char('\n'));
    QByteArrayList out;
    for (const QString& line : std::as_const(lines)) {
        QString rest = line;
        // Breaking counts bytes: the limit of the wire is 998 bytes, and one character may take
        // up to four of them.
        for (;;) {
            const QByteArray bytes = rest.toUtf8();
            if (bytes.size() <= kMaxLine) {
                out << bytes;
                break;
            }
            qsizetype fit = 0; // characters that fit into kMaxLine bytes
            qsizetype size = 0;
            while (fit < rest.size()) {
                const qsizetype step = rest.at(fit).isHighSurrogate() && fit + 1 < rest.size() ? 2 : 1;
                const qsizetype width = rest.mid(fit, step).toUtf8().size();
                if (size + width > kMaxLine)
                    break;
                size += width;
                fit += step;
            }
            const qsizetype blank = rest.left(fit).lastIndexOf(QLatin1Char(' '));
            const qsizetype cut = blank >= 0 ? blank + 1 : fit;
            out << rest.left(cut).toUtf8();
            rest = rest.mid(cut);
        }
    }
    for (QByteArray& l : out)
        if (l.startsWith('.'))
            l.prepend('.');
    return out.join("\r\n");
}

QString clsSendMail::MailDate(const QDateTime& when) {
    const QLocale c = QLocale::c();
    const int offset = when.offsetFromUtc() / 60;
    const QChar sign = offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    return c.toString(when, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + sign +
           QStringLiteral("%1%2")
               .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
}

QByteArray clsSendMail::HeaderText(const QString& strText) {
    const QString text = WithoutLineBreaks(strText);
    const QByteArray utf8 = text.toUtf8();
    if (IsAscii(utf8))
        return utf8;
    // Encoded words of at most 75 characters: 45 bytes give 60 characters of Base64. A
    // character is never split between two words.
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray ch = text.mid(i, step).toUtf8();
        if (chunk.size() + ch.size() > 45) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += ch;
        i += step;
    }
    if (!chunk.isEmpty())
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return words.join("\r\n ");
}

QByteArray clsSendMail::Mailbox(const QString& strName, const QString& strAddress, bool blnBracketAlone) {
    const QString name = WithoutLineBreaks(strName);
    const QByteArray address = WithoutLineBreaks(strAddress).toUtf8();
    if (name.isEmpty())
        return blnBracketAlone ? "<" + address + ">" : address;
    QByteArray shown;
    if (IsAscii(name.toUtf8())) {
        QString quoted = name;
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
        shown = "\"" + quoted.toUtf8() + "\"";
    } else {
        shown = HeaderText(name);
    }
    return shown + " <" + address + ">";
}

QByteArray clsSendMail::HeaderLines(const QDateTime& when) const {
    QByteArray header;
    header += "From: " + Mailbox(m_fromName, m_from, false) + "\r\n";

    const QStringList addresses = Addresses();
    const QStringList names = m_recipientName.isEmpty() ? QStringList() : m_recipientName.split(QLatin1Char(';'));
    QByteArray to;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        if (i > 0)
            to += ",\r\n    ";
        const QString name = i < names.size() ? names.at(i).trimmed() : QString();
        // The first address stands bare only when it is alone and has no name.
        to += Mailbox(name, addresses.at(i).trimmed(), i > 0);
    }
    header += "To: " + to + "\r\n";
    header += "Subject: " + HeaderText(m_subject) + "\r\n";
    header += "X-Mailer: " + HeaderText(m_xMailer.isEmpty() ? QStringLiteral("Mailkutsche") : m_xMailer) + "\r\n";
    header += "Date: " + MailDate(when).toLatin1() + "\r\n";
    header += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
              DomainOf(m_from).toLatin1() + ">\r\n";
    if (!IsAscii(m_message.toUtf8())) {
        header += "MIME-Version: 1.0\r\n";
        header += "Content-Type: text/plain; charset=UTF-8\r\n";
        header += "Content-Transfer-Encoding: 8bit\r\n";
    }
    return header;
}
