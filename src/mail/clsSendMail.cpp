#include "mail/clsSendMail.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/clsWait.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "net/clsCurlMulti.h"
#include "net/modNetworkErrors.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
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
const QString kErrServerQuit = QStringLiteral("Der Server nimmt zurzeit keine Mail an und hat die Verbindung beendet: %1");
const QString kErrEndlessReply = QStringLiteral("Die Antwort des Servers nimmt kein Ende: %1 …");
const QString kErrTls = QStringLiteral("Die verschlüsselte Verbindung konnte nicht hergestellt werden.");
const QString kErrOther = QStringLiteral("Beim Senden ist ein Fehler aufgetreten.");

// A header line is folded before it grows longer than this.
constexpr int kFoldAt = 76;
// The UTF-8 bytes in one encoded word: 39 bytes are 52 characters of Base64, so that the whole
// word ("=?UTF-8?B?…?=", 64 characters) fits behind the longest field name on one line.
constexpr int kWordBytes = 39;
// Of a refusal that goes on over many lines, these many are shown.
constexpr int kShownReplyLines = 5;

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

// The domain part of an address, as far as it is a plain host name (it goes into the
// Message-ID).
QString DomainOf(const QString& address) {
    const QString domain = address.mid(address.indexOf(QLatin1Char('@')) + 1).trimmed();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.-]+$"));
    return plain.match(domain).hasMatch() ? domain : QStringLiteral("localhost");
}

QByteArray EncodedWord(const QByteArray& utf8) {
    return "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void Append(Slist& list, const QByteArray& entry) {
    curl_slist* grown = curl_slist_append(list.get(), entry.constData());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}
} // namespace

clsSendMail::clsSendMail(QObject* parent) : QObject(parent) {
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        m_talk.blnTimedOut = true;
        StopTransfer();
    });
}

clsSendMail::~clsSendMail() {
    // A running send() ends its wait and takes its transfer down before it returns.
    if (m_wait)
        m_wait->Cancel();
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

void clsSendMail::Abort() {
    m_cancelled = true;
    StopTransfer();
}

void clsSendMail::StopTransfer() {
    m_stop = true;
    // An idle transfer ends at once; one that libcurl holds in a blocking wait (the answer to
    // the message) ends at its next progress call, within a second.
    if (m_transfer)
        QMetaObject::invokeMethod(m_transfer, [transfer = m_transfer] { if (transfer) transfer->Abort(); },
                                  Qt::QueuedConnection);
}

QStringList clsSendMail::Addresses() const {
    return m_recipient.split(QLatin1Char(';'));
}

void clsSendMail::Fail() {
    if (m_failing)
        return;
    m_failing = true;
    QString explanation;
    for (const QString& e : std::as_const(m_errors))
        explanation += e + QStringLiteral("\r\n");
    m_errors.clear();
    // What went wrong besides does not matter once the user has cancelled.
    if (m_cancelled)
        Q_EMIT SendCancelled();
    else
        Q_EMIT SendFailed(explanation);
    m_failing = false;
}

// ---- the conversation ------------------------------------------------------------------------

void clsSendMail::send() {
    m_cancelled = false;
    m_trustProblem = CurlTrustProblem();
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

    // A password goes to another host only encrypted: STARTTLS is then a must, not a chance.
    const bool requireTls = auth && !password.isEmpty() && !IsLoopbackHost(m_host);
    Q_EMIT Status(QStringLiteral("Connecting to Server..."));
    for (int attempt = 0;; ++attempt) {
        if (!RunTransfer(auth ? user : QString(), password, requireTls))
            return;
        const auto code = static_cast<CURLcode>(m_talk.intResult);
        if (code == CURLE_OK && !m_cancelled && !m_talk.blnNotStarted) {
            Q_EMIT Status(QStringLiteral("Closing Connection..."));
            Q_EMIT Progress(100);
            Q_EMIT SendSuccesful();
            return;
        }
        // A server that did not even take the connection in time gets another chance.
        const bool retry = !m_cancelled && (m_talk.blnTimedOut || code == CURLE_OPERATION_TIMEDOUT) &&
                           !m_talk.blnConnected && attempt + 1 < m_connectRetry;
        if (retry)
            continue;
        bool serverThere = false;
        if (!m_cancelled) {
            Record(Explain(code, &serverThere));
            if (serverThere)
                Q_EMIT Status(QStringLiteral("Error Occurred, Closing Connection..."));
        }
        Fail();
        return;
    }
}

bool clsSendMail::RunTransfer(const QString& user, const QString& password, bool requireTls) {
    m_talk = Talk();
    m_talk.blnAuthWanted = !user.isEmpty();
    m_stop = false;
    // libcurl waits for the answer to the message in a blocking loop: the transfer runs on a
    // thread of its own, so that the window stays responsive and a cancel gets through.
    QThread thread;
    thread.setObjectName(QStringLiteral("smtp"));
    auto* multi = new clsCurlMulti;
    auto* transfer = new clsCurlTransfer(multi);
    CURL* easy = transfer->Handle();

    // The path of the address is the name in EHLO.
    QString host = m_host;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QByteArray url = (blnImplicitTLS() ? "smtps://" : "smtp://") + host.toUtf8() + ":" +
                           QByteArray::number(m_port) + "/" + QUrl::toPercentEncoding(HelloName());
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout));
    // The watchdog keeps the limits of the commands; this one holds for the answer to the
    // message, which libcurl awaits on its own.
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(qMax(m_connectTimeout, m_messageTimeout)));
    // One mail, one connection: QUIT follows at once instead of when the cache is emptied.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    if (!user.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_LOGIN_OPTIONS, "AUTH=*");
    }
    const auto trust = ApplyCurlTrust(easy, m_host, m_port, m_trust.value_or(CurrentCurlTrust()));

    const QByteArray from = "<" + m_from.toUtf8() + ">";
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.constData());
    Slist recipients;
    for (const QString& address : Addresses())
        Append(recipients, "<" + address.trimmed().toUtf8() + ">");
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients.get());
    Slist headers;
    for (const QByteArray& line : HeaderLines(QDateTime::currentDateTime()))
        Append(headers, line);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(easy));
    curl_mimepart* part = curl_mime_addpart(mime.get());
    const QByteArray body = BodyText(m_message);
    curl_mime_data(part, body.constData(), static_cast<size_t>(body.size()));
    curl_mime_type(part, "text/plain; charset=UTF-8");
    curl_mime_encoder(part, "quoted-printable");
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime.get());

    // On the transfer's thread: a stop request is honoured at every progress call.
    curl_off_t sentSoFar = 0;
    transfer->onProgress = [this, transfer, &sentSoFar](curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
        if (m_stop) {
            transfer->Abort();
            return;
        }
        if (ulnow == sentSoFar)
            return;
        sentSoFar = ulnow;
        const long percent = ultotal > 0 ? static_cast<long>(qMin<curl_off_t>(99, ulnow * 100 / ultotal)) : -1;
        QMetaObject::invokeMethod(this, [this, percent] {
            RestartWatchdog();
            if (percent >= 0)
                Q_EMIT Progress(percent);
        }, Qt::QueuedConnection);
    };
    connect(transfer, &clsCurlTransfer::LogLine, this, &clsSendMail::OnLogLine);
    clsWait wait;
    connect(transfer, &clsCurlTransfer::Finished, &wait, [&wait] { wait.Finish(); });
    multi->moveToThread(&thread);
    transfer->moveToThread(&thread);
    thread.start();
    bool started = false;
    QMetaObject::invokeMethod(transfer, [&started, transfer] { started = transfer->Start(); },
                              Qt::BlockingQueuedConnection);
    m_transfer = transfer;
    auto result = clsWait::Done;
    if (started) {
        RestartWatchdog();
        m_wait = &wait;
        result = wait.Run();
        m_wait = nullptr;
        m_watchdog.stop();
        if (result == clsWait::Cancelled) {
            // The caller is going away: the transfer ends without a word.
            m_stop = true;
            QMetaObject::invokeMethod(transfer, [transfer] { transfer->Abort(); }, Qt::BlockingQueuedConnection);
        }
    } else {
        m_talk.blnNotStarted = true;
    }
    m_transfer = nullptr;
    // Down on its own thread: the handle lets go of the lists and the body before they are freed.
    QMetaObject::invokeMethod(transfer, [this, transfer, multi] {
        transfer->disconnect();
        transfer->onProgress = nullptr;
        m_talk.intResult = transfer->Result();
        m_talk.strCurlText = transfer->ErrorText();
        CURL* handle = transfer->Handle();
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, nullptr);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, nullptr);
        delete transfer;
        delete multi;
    }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    if (result == clsWait::Cancelled)
        return false;
    // Lines the transfer logged before it ended are still queued for this thread.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_watchdog.stop();
    NoteCurlTrustResult(*trust, static_cast<CURLcode>(m_talk.intResult));
    m_trustProblem = trust->problem;
    return true;
}

void clsSendMail::RestartWatchdog() {
    m_watchdog.start((m_talk.blnInData ? m_messageTimeout : m_connectTimeout) * 1000);
}

void clsSendMail::OnLogLine(const QString& line) {
    const QString text = line.mid(2);
    if (line.startsWith(QLatin1String("* "))) {
        if (text.startsWith(QLatin1String("Connected to")))
            m_talk.blnConnected = true;
        return;
    }
    if (line.startsWith(QLatin1String("< "))) {
        const QString command = text.section(QLatin1Char(' '), 0, 0).toUpper();
        if (command == QLatin1String("STARTTLS")) {
            Q_EMIT Status(QStringLiteral("Starting Encryption..."));
        } else if (command == QLatin1String("AUTH")) {
            m_talk.blnAuthSent = true;
            Q_EMIT Status(QStringLiteral("Sending Login Authentication..."));
        } else if (command == QLatin1String("MAIL")) {
            if (m_talk.blnAuthWanted && !m_talk.blnAuthSent)
                Q_EMIT Status(QStringLiteral("Login Not Supported by Host, Continuing..."));
            Q_EMIT Status(QStringLiteral("Sending Sender Information..."));
        } else if (command == QLatin1String("RCPT") && !m_talk.blnRcptSent) {
            m_talk.blnRcptSent = true;
            Q_EMIT Status(QStringLiteral("Sending Recipient Information..."));
        } else if (command == QLatin1String("DATA")) {
            m_talk.blnInData = true;
            Q_EMIT Status(QStringLiteral("Sending Message..."));
        } else if (command == QLatin1String("QUIT")) {
            // libcurl's goodbye, also after a refusal: its answer says nothing about the mail.
            m_talk.blnQuitSent = true;
        }
        RestartWatchdog();
        return;
    }
    if (!line.startsWith(QLatin1String("> ")) || m_talk.blnQuitSent)
        return;
    if (!m_talk.blnGreeted) {
        m_talk.blnGreeted = true;
        Q_EMIT Status(QStringLiteral("Initializing Communications..."));
    }
    // "250-..." goes on; "250 ..." (or a line too short for the mark) ends the reply. Only the
    // end of a reply counts as an answer for the time limit.
    const bool goesOn = text.size() >= 4 && text.at(3) == QLatin1Char('-');
    if (goesOn) {
        if (m_talk.intOpenLines++ == 0) {
            m_talk.strOpenFirst = text;
            m_talk.lastText.clear();
        }
        if (m_talk.lastText.size() < kShownReplyLines)
            m_talk.lastText << TrimControl(text.mid(4));
        return;
    }
    if (m_talk.intOpenLines == 0)
        m_talk.lastText.clear();
    if (m_talk.intOpenLines < kShownReplyLines)
        m_talk.lastText << TrimControl(text.mid(4));
    else
        m_talk.lastText << QStringLiteral("…");
    m_talk.intOpenLines = 0;
    m_talk.strOpenFirst.clear();
    m_talk.intLastCode = text.left(3).toInt();
    if (m_talk.intLastCode == 421) {
        // The server is going away (RFC 5321 4.2.4); libcurl would try HELO on a closed line.
        m_talk.blnServerQuit = true;
        StopTransfer();
        return;
    }
    RestartWatchdog();
}

QString clsSendMail::Explain(int value, bool* blnServerThere) const {
    const auto code = static_cast<CURLcode>(value);
    *blnServerThere = false;
    if (m_talk.blnNotStarted)
        return kErrOther;
    if (m_talk.blnServerQuit)
        return kErrServerQuit.arg(m_talk.lastText.join(QLatin1Char('\n')));
    if (m_trustProblem.blnPresent)
        return CurlTrustMessage(m_trustProblem);
    if (m_talk.intOpenLines > 1)
        return kErrEndlessReply.arg(m_talk.strOpenFirst);
    *blnServerThere = m_talk.blnConnected;
    if (m_talk.blnTimedOut || code == CURLE_OPERATION_TIMEDOUT)
        return kErrTimeout;
    if (code == CURLE_USE_SSL_FAILED)
        return kErrPlainPassword;
    // The server refused something: its own words say best what.
    const int kind = m_talk.intLastCode / 100;
    if (m_talk.intLastCode > 0 && kind != 2 && kind != 3) {
        QString text = m_talk.lastText.join(QLatin1Char('\n')).trimmed();
        return text.isEmpty() ? QString::number(m_talk.intLastCode) : text;
    }
    *blnServerThere = false;
    const QString& original = m_talk.strCurlText;
    switch (code) {
    case CURLE_RECV_ERROR:
        if (original.contains(QLatin1String("Too large"), Qt::CaseInsensitive))
            return kErrLongReply;
        return kErrClosed;
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return kErrClosed;
    case CURLE_COULDNT_RESOLVE_HOST:
        return GermanSocketError(QAbstractSocket::HostNotFoundError) + QStringLiteral(" (") + original + QLatin1Char(')');
    case CURLE_COULDNT_CONNECT:
        return GermanSocketError(QAbstractSocket::ConnectionRefusedError) + QStringLiteral(" (") + original +
               QLatin1Char(')');
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return kErrTls + QStringLiteral(" (") + original + QLatin1Char(')');
    default:
        return kErrOther + QStringLiteral(" (") + original + QLatin1Char(')');
    }
}

// ---- the message -----------------------------------------------------------------------------

QString clsSendMail::HelloName() {
    const QString name = QSysInfo::machineHostName();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.-]+$"));
    return plain.match(name).hasMatch() ? name : QStringLiteral("localhost");
}

QByteArray clsSendMail::BodyText(const QString& strMessage) {
    QString text = strMessage;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toUtf8();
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

QByteArrayList clsSendMail::HeaderWords(const QString& strText, bool blnPhrase) {
    const QString text = WithoutLineBreaks(strText);
    if (IsAscii(text.toUtf8()) && !blnPhrase)
        return text.toUtf8().split(' ');
    // The words with the blanks in front of them. A word that can stand as it is stays plain;
    // the others go into encoded words, each holding whole words. Between two encoded words
    // blanks do not count, so a blank that separates them goes inside the second one.
    static const QRegularExpression wordPattern(QStringLiteral(" *[^ ]+| +$"));
    static const QRegularExpression atom(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+$"));
    QByteArrayList out;
    QByteArray chunk;
    bool lastEncoded = false; // the piece before is an encoded word
    const auto flush = [&] {
        if (!chunk.isEmpty()) {
            out << EncodedWord(chunk);
            lastEncoded = true;
        }
        chunk.clear();
    };
    auto it = wordPattern.globalMatch(text);
    bool first = true;
    while (it.hasNext()) {
        const QString piece = it.next().captured();
        const QString bare = piece.trimmed();
        const qsizetype blanks = piece.size() - piece.trimmed().size();
        const bool plain = IsAscii(bare.toUtf8()) && !bare.contains(QLatin1String("=?")) &&
                           (!blnPhrase || atom.match(bare).hasMatch());
        if (plain) {
            flush();
            // The blank in front comes with the join; more of them as empty pieces.
            for (qsizetype i = first ? 0 : 1; i < blanks; ++i)
                out << QByteArray();
            out << bare.toUtf8();
            lastEncoded = false;
            first = false;
            continue;
        }
        // After a plain word the join gives one blank; after an encoded word it must be encoded.
        QString rest = piece;
        if (chunk.isEmpty() && !lastEncoded && !first)
            rest = piece.mid(1);
        first = false;
        const QByteArray bytes = rest.toUtf8();
        if (chunk.size() + bytes.size() <= kWordBytes) {
            chunk += bytes;
            continue;
        }
        flush();
        // A word too long for one encoded word goes into several, split between characters.
        for (qsizetype i = 0; i < rest.size();) {
            const qsizetype step = rest.at(i).isHighSurrogate() && i + 1 < rest.size() ? 2 : 1;
            const QByteArray ch = rest.mid(i, step).toUtf8();
            if (chunk.size() + ch.size() > kWordBytes)
                flush();
            chunk += ch;
            i += step;
        }
    }
    flush();
    return out;
}

QByteArrayList clsSendMail::Mailbox(const QString& strName, const QString& strAddress, bool blnBracketAlone) {
    const QString name = WithoutLineBreaks(strName);
    const QByteArray address = WithoutLineBreaks(strAddress).toUtf8();
    if (name.isEmpty())
        return {blnBracketAlone ? "<" + address + ">" : address};
    QByteArrayList shown;
    if (IsAscii(name.toUtf8())) {
        QString quoted = name;
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
        shown = ("\"" + quoted.toUtf8() + "\"").split(' ');
    } else {
        shown = HeaderWords(name, true);
    }
    return shown << "<" + address + ">";
}

QByteArray clsSendMail::FoldedHeader(const QByteArray& name, const QByteArrayList& pieces) {
    QByteArray out = name + ":";
    qsizetype lineStart = 0;
    bool lineHasPiece = false;
    for (const QByteArray& piece : pieces) {
        // A fold needs something on the line before it, and a line of blanks alone is none.
        const bool room = out.size() - lineStart + 1 + piece.size() <= kFoldAt;
        if (!room && lineHasPiece && !piece.isEmpty()) {
            out += "\r\n";
            lineStart = out.size();
        }
        out += " " + piece;
        lineHasPiece = true;
    }
    return out;
}

QByteArrayList clsSendMail::HeaderLines(const QDateTime& when) const {
    QByteArrayList lines;
    lines << FoldedHeader("From", Mailbox(m_fromName, m_from, false));

    const QStringList addresses = Addresses();
    const QStringList names = m_recipientName.isEmpty() ? QStringList() : m_recipientName.split(QLatin1Char(';'));
    QByteArrayList to;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        if (i > 0)
            to.last() += ",";
        const QString name = i < names.size() ? names.at(i).trimmed() : QString();
        // The first address stands bare only when it is alone and has no name.
        to += Mailbox(name, addresses.at(i).trimmed(), i > 0);
    }
    lines << FoldedHeader("To", to);
    lines << FoldedHeader("Subject", HeaderWords(m_subject));
    lines << FoldedHeader("X-Mailer", HeaderWords(m_xMailer.isEmpty() ? QStringLiteral("Mailkutsche") : m_xMailer));
    lines << "Date: " + MailDate(when).toLatin1();
    lines << "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
                 DomainOf(m_from).toLatin1() + ">";
    return lines;
}
