/*
 * Turns raw network reports into German sentences that a user reads. GermanSocketError,
 * GermanSslError and GermanNetworkReplyError map each error kind to a fixed sentence, and the
 * reply and certificate paths reuse socket sentences where the kinds match. ShownNetworkText takes
 * a report text and tries three sources in turn: the socket layer's error texts, a "TLS: " report,
 * then the mail sender's texts. On a match it returns the German sentence with the original in
 * parentheses; any text it does not recognise comes back untouched. The three lookup tables are
 * function-local statics, each built on its first call.
 */
#include "net/modNetworkErrors.h"

#include "net/CSocket.h"

#include <QHash>
#include <QStringList>

namespace {
// The socket layer reports the classic socket error numbers; each stands for one kind.
QAbstractSocket::SocketError KindOfNumber(int number) {
    // A number not listed here falls to UnknownSocketError, which GermanSocketError shows as its
    // general sentence. Callers only pass numbers found by NumberOfSocketText, which lie between
    // 10000 and 11010.
    switch (number) {
    case 10061:
        return QAbstractSocket::ConnectionRefusedError;
    case 10053:
    case 10054:
    case 10101:
        return QAbstractSocket::RemoteHostClosedError;
    case 11001:
    case 11002:
    case 11003:
    case 11004:
        return QAbstractSocket::HostNotFoundError;
    case 10013:
        return QAbstractSocket::SocketAccessError;
    case 10024:
    case 10055:
        return QAbstractSocket::SocketResourceError;
    case 10060:
        return QAbstractSocket::SocketTimeoutError;
    case 10050:
    case 10051:
    case 10052:
    case 10064:
    case 10065:
        return QAbstractSocket::NetworkError;
    case 10048:
        return QAbstractSocket::AddressInUseError;
    case 10049:
        return QAbstractSocket::SocketAddressNotAvailableError;
    default:
        return QAbstractSocket::UnknownSocketError;
    }
}

// The socket layer's error texts back to their numbers.
int NumberOfSocketText(const QString& text) {
    // Built on the first call by asking CSocket::ErrorText for every number from 10000 to 11010.
    // Numbers whose text is empty are skipped. If two numbers share a text, insert keeps the
    // later, higher number.
    static const QHash<QString, int> numbers = [] {
        QHash<QString, int> h;
        for (int n = 10000; n <= 11010; ++n) {
            const QString t = CSocket::ErrorText(n);
            if (!t.isEmpty())
                h.insert(t, n);
        }
        return h;
    }();
    // 0 means the text is not a socket error text, and ShownNetworkText's if treats that as no
    // match.
    return numbers.value(text, 0);
}

// Qt's own (untranslated) description of each certificate problem back to its kind.
QSslError::SslError SslKindOfText(const QString& text) {
    // The reverse table is keyed on Qt's errorString for every kind from NoError+1 up to
    // OcspStatusUnknown. Kinds with equal descriptions keep the later one.
    static const QHash<QString, QSslError::SslError> kinds = [] {
        QHash<QString, QSslError::SslError> h;
        for (int k = QSslError::NoError + 1; k <= QSslError::OcspStatusUnknown; ++k) {
            const auto kind = QSslError::SslError(k);
            h.insert(QSslError(kind).errorString(), kind);
        }
        return h;
    }();
    // Each piece is trimmed, so blanks left around a "; " split do not stop a match. An unknown
    // piece gives UnspecifiedError, which the caller shows as a failed handshake.
    return kinds.value(text.trimmed(), QSslError::UnspecifiedError);
}

// The mail sender's fixed English reports and progress lines.
const QHash<QString, QString>& MailTexts() {
    // Keys must equal the trimmed report exactly, letter case included. The "Timeout" entry
    // borrows the socket time-out sentence, so a request's time-out and a socket's read the same.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Invalid Remote Port"), QStringLiteral("Die Portnummer des Mailservers ist ungültig.")},
        {QStringLiteral("Missing or Invalid Sender E-mail Address"),
         QStringLiteral("Die Absender-Adresse fehlt oder ist ungültig.")},
        {QStringLiteral("Missing or Invalid Recipient E-mail Address"),
         QStringLiteral("Eine Empfänger-Adresse ist ungültig.")},
        {QStringLiteral("No Recipient E-mail Address Specified"), QStringLiteral("Es ist kein Empfänger angegeben.")},
        {QStringLiteral("Timeout occurred: The SMTP Host did not respond to the request"),
         QStringLiteral("Der Mailserver hat nicht rechtzeitig geantwortet.")},
        {QStringLiteral("Connecting to Server..."), QStringLiteral("Verbindung zum Server wird hergestellt …")},
        {QStringLiteral("Initializing Communications..."), QStringLiteral("Der Server wird begrüßt …")},
        {QStringLiteral("Starting Encryption..."), QStringLiteral("Verschlüsselung wird eingeschaltet …")},
        {QStringLiteral("Sending Login Authentication..."), QStringLiteral("Anmeldung wird gesendet …")},
        {QStringLiteral("Login Not Supported by Host, Continuing..."),
         QStringLiteral("Der Server bietet keine Anmeldung an; es geht ohne sie weiter …")},
        {QStringLiteral("Sending Sender Information..."), QStringLiteral("Absender wird gesendet …")},
        {QStringLiteral("Sending Recipient Information..."), QStringLiteral("Empfänger werden gesendet …")},
        {QStringLiteral("Sending Message..."), QStringLiteral("Nachricht wird gesendet …")},
        {QStringLiteral("Closing Connection..."), QStringLiteral("Verbindung wird beendet …")},
        {QStringLiteral("Error Occurred, Closing Connection..."),
         QStringLiteral("Fehler aufgetreten, Verbindung wird beendet …")},
        // A web request that heard nothing within its time limit.
        {QStringLiteral("Timeout"), GermanSocketError(QAbstractSocket::SocketTimeoutError)},
    };
    return texts;
}

// The German sentence comes first and the original follows in parentheses, e.g. WithOriginal("A.",
// "b") gives "A. (b)".
QString WithOriginal(const QString& german, const QString& original) {
    return german + QStringLiteral(" (") + original + QLatin1Char(')');
}
} // namespace

// Several kinds share one sentence: all three Ssl kinds give one sentence, and all six proxy kinds
// give another. Any kind not listed, UnknownSocketError included, gets the general sentence.
QString GermanSocketError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Der Server hat die Verbindung abgelehnt.");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("Der Server hat die Verbindung getrennt.");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Der Server wurde nicht gefunden.");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Der Zugriff auf das Netzwerk wurde verweigert.");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("Für eine weitere Verbindung fehlen dem System die Mittel.");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Der Server hat nicht rechtzeitig geantwortet.");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Das Netzwerk oder der Server ist nicht erreichbar.");
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("Die Adresse wird bereits verwendet.");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("Die Adresse steht auf diesem Rechner nicht zur Verfügung.");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("Die verschlüsselte Verbindung konnte nicht hergestellt werden.");
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return QStringLiteral("Der Proxy-Server hat die Verbindung nicht hergestellt.");
    default:
        return QStringLiteral("Bei der Netzwerkverbindung ist ein Fehler aufgetreten.");
    }
}

// The eight trust-related kinds share one sentence. Any other kind gets the "could not be checked"
// sentence; ShownNetworkText never sends UnspecifiedError here, it maps that to the handshake
// sentence instead.
QString GermanSslError(QSslError::SslError error) {
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
    case QSslError::InvalidCaCertificate:
        return QStringLiteral("Das Zertifikat des Servers ist nicht vertrauenswürdig.");
    case QSslError::CertificateExpired:
        return QStringLiteral("Das Zertifikat des Servers ist abgelaufen.");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("Das Zertifikat des Servers ist noch nicht gültig.");
    case QSslError::HostNameMismatch:
        return QStringLiteral("Das Zertifikat des Servers gilt nicht für diesen Servernamen.");
    case QSslError::CertificateRevoked:
        return QStringLiteral("Das Zertifikat des Servers wurde widerrufen.");
    case QSslError::NoPeerCertificate:
        return QStringLiteral("Der Server hat kein Zertifikat gesendet.");
    default:
        return QStringLiteral("Das Zertifikat des Servers konnte nicht geprüft werden.");
    }
}

// Reply kinds with a socket counterpart borrow that sentence, so a refused connection reads alike
// from a socket or a web request. Every proxy kind goes through ProxyConnectionRefusedError to the
// one shared proxy sentence.
QString GermanNetworkReplyError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return GermanSocketError(QAbstractSocket::ConnectionRefusedError);
    case QNetworkReply::RemoteHostClosedError:
        return GermanSocketError(QAbstractSocket::RemoteHostClosedError);
    case QNetworkReply::HostNotFoundError:
        return GermanSocketError(QAbstractSocket::HostNotFoundError);
    case QNetworkReply::TimeoutError:
        return GermanSocketError(QAbstractSocket::SocketTimeoutError);
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Der Vorgang wurde abgebrochen.");
    case QNetworkReply::SslHandshakeFailedError:
        return GermanSocketError(QAbstractSocket::SslHandshakeFailedError);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return GermanSocketError(QAbstractSocket::NetworkError);
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Der Server leitet die Anfrage nicht zu einem gültigen Ziel weiter.");
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
        return QStringLiteral("Die Seite wurde auf dem Server nicht gefunden.");
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("Der Server verweigert den Zugriff.");
    case QNetworkReply::InternalServerError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::UnknownServerError:
        return QStringLiteral("Der Server meldet einen Fehler.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return GermanSocketError(QAbstractSocket::ProxyConnectionRefusedError);
    default:
        return QStringLiteral("Die Anfrage an den Server ist fehlgeschlagen.");
    }
}

QString ShownNetworkText(const QString& strOriginal) {
    // The trimmed text is used for every lookup and appears as the original in parentheses. When
    // nothing matches, the untrimmed input is returned.
    const QString text = strOriginal.trimmed();
    // Empty or whitespace-only input comes back exactly as given.
    if (text.isEmpty())
        return strOriginal;
    // Socket texts are tried first, then "TLS: " reports, then mail texts; the first match wins.
    if (const int number = NumberOfSocketText(text))
        return WithOriginal(GermanSocketError(KindOfNumber(number)), text);
    // The TLS layer names every problem it found, separated by "; ".
    if (text.startsWith(QLatin1String("TLS: "))) {
        QStringList german;
        // mid(5) drops the "TLS: " prefix. Empty pieces are skipped, so "TLS: A; ; B" yields the
        // pieces A and B.
        for (const QString& part : text.mid(5).split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            const QSslError::SslError kind = SslKindOfText(part);
            const QString sentence = kind == QSslError::UnspecifiedError
                                         ? GermanSocketError(QAbstractSocket::SslHandshakeFailedError)
                                         : GermanSslError(kind);
            // Different kinds can give the same sentence: SelfSignedCertificate and
            // CertificateUntrusted both say "not trustworthy". Such a sentence is kept once, in
            // the order of its first appearance.
            if (!german.contains(sentence))
                german << sentence;
        }
        // A "TLS: " report with no usable piece still gets the handshake sentence, so the result
        // is never just the parentheses.
        if (german.isEmpty())
            german << GermanSocketError(QAbstractSocket::SslHandshakeFailedError);
        // The sentences are joined with single spaces, and the full original report is appended
        // once at the end.
        return WithOriginal(german.join(QLatin1Char(' ')), text);
    }
    // The texts match whole reports only, so a report with anything added around the known words
    // is not found.
    const auto mail = MailTexts().constFind(text);
    if (mail != MailTexts().constEnd())
        return WithOriginal(*mail, text);
    // Server replies and the program's own German texts fall through here unchanged.
    return strOriginal;
}
