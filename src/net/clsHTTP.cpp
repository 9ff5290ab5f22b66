#include "net/clsHTTP.h"

#include "net/CSocket.h"
#include "net/clsTimer.h"

#include <QStringDecoder>
#include <limits>

namespace {
// The host part of a URL: without scheme, up to the first "/".
QString authorityOf(const QString& strURL) {
    QString s = strURL + QLatin1Char('/');
    const qsizetype scheme = s.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        s = s.mid(scheme + 3);
    return s.left(s.indexOf(QLatin1Char('/')));
}

// Leading digits as a number (after optional blanks); 0 when there are none or too many.
int leadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    qint64 n = 0;
    qsizetype digits = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        n = n * 10 + (text.at(i).unicode() - '0');
        ++i;
        if (++digits > 9)
            return 0;
    }
    return int(n);
}

// The request target must stay one token of the request line: control characters, blanks
// and non-ASCII characters from a stored address are sent percent-encoded.
QByteArray requestTarget(const QString& strFile) {
    const QByteArray raw = strFile.toUtf8();
    QByteArray out;
    out.reserve(raw.size());
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F) {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

clsHTTP::clsHTTP(QObject* parent) : QObject(parent), objWinsock(new CSocket(this)) {
    connect(objWinsock, &CSocket::Connected, this, &clsHTTP::OnConnected);
    connect(objWinsock, &CSocket::DataArrival, this, [this](const QByteArray& data, const QString&) { OnData(data); });
    connect(objWinsock, &CSocket::Closed, this, &clsHTTP::OnClosed);
    connect(objWinsock, &CSocket::Error, this, &clsHTTP::OnError);
}

clsHTTP::~clsHTTP() {
    // Closing the socket must not end a request from inside the destructor.
    disconnect(objWinsock, nullptr, this, nullptr);
}

void clsHTTP::AddExtraCaCertificates(const QList<QSslCertificate>& certificates) {
    CSocket::AddExtraCaCertificates(certificates);
}

void clsHTTP::ClearExtraCaCertificates() {
    CSocket::ClearExtraCaCertificates();
}

QString clsHTTP::SplitHost(const QString& strURL) {
    QString host = authorityOf(strURL);
    const qsizetype at = host.indexOf(QLatin1Char('@'));
    if (at >= 0)
        host = host.mid(at + 1);
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0)
        host = host.left(colon);
    return host;
}

bool clsHTTP::IsHttps(const QString& strURL) {
    return strURL.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

int clsHTTP::SplitPort(const QString& strURL) {
    const int fallback = IsHttps(strURL) ? 443 : 80;
    const QString auth = authorityOf(strURL);
    const qsizetype colon = auth.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || colon == auth.size() - 1)
        return fallback;
    const int port = leadingNumber(QStringView(auth).mid(colon + 1));
    return port <= 0 || port > 65535 ? fallback : port;
}

QString clsHTTP::SplitFile(const QString& strURL) {
    QString s = strURL;
    const qsizetype scheme = s.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        s = s.mid(scheme + 3);
    const qsizetype slash = s.indexOf(QLatin1Char('/'));
    QString path = slash < 0 ? QStringLiteral("/") : s.mid(slash);
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        path.truncate(hash);
    path = path.trimmed();
    return path.isEmpty() ? QStringLiteral("/") : path;
}

int clsHTTP::StatusFromHeader(const QString& strHeader) {
    const qsizetype space = strHeader.indexOf(QLatin1Char(' '));
    if (space < 0)
        return 0;
    return leadingNumber(QStringView(strHeader).mid(space + 1));
}

QString clsHTTP::DecodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

QString clsHTTP::strResponse() const {
    return DecodeText(m_response);
}

QByteArray clsHTTP::baBody() const {
    const qsizetype end = m_response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : m_response.mid(end + 4);
}

void clsHTTP::Head(const QString& strMURL) {
    blnFinishAfterFirstData = true;
    Start(strMURL, true);
}

void clsHTTP::Download(const QString& strMURL) {
    Start(strMURL, false);
}

void clsHTTP::Abandon() {
    // A request still open when a new one starts ends without its Finished.
    m_busy = false;
    if (cTimer)
        cTimer->setEnabled(false);
    if (objWinsock->SocketHandle() != 0) {
        const QSignalBlocker block(objWinsock);
        objWinsock->Disconnect();
    }
}

void clsHTTP::Start(const QString& strMURL, bool blnHead) {
    if (m_busy)
        Abandon();
    strURL = strMURL;
    m_response.clear();
    strHeader.clear();
    strBody.clear();
    intHTTPResponse = 0;
    m_head = blnHead;
    strHost = SplitHost(strMURL);
    strFile = SplitFile(strMURL);
    intPort = SplitPort(strMURL);
    blnTLS = IsHttps(strMURL);

    if (!cTimer) {
        cTimer = new clsTimer(this);
        connect(cTimer, &clsTimer::Timer, this, &clsHTTP::OnTimer);
    }
    cTimer->setInterval(lngTimeout > 0 ? lngTimeout * 1000 : 0);
    cTimer->setEnabled(true);
    m_busy = true;
    objWinsock->setBlnTLS(blnTLS);
    objWinsock->setStrPeerName(QString());
    objWinsock->Connect(strHost, intPort);
}

void clsHTTP::OnConnected() {
    if (!m_busy)
        return;
    cTimer->Restart();
    QByteArray request;
    request += m_head ? "HEAD " : "GET ";
    request += requestTarget(strFile);
    request += " HTTP/1.1\r\n";
    request += "Host: " + strHost.toUtf8() + "\r\n";
    request += "Accept: */*\r\n";
    request += "Connection: Close\r\n";
    request += "User-Agent: Linkhort\r\n";
    request += "\r\n";
    // The socket buffers what cannot be sent at once; nothing waits here for SendComplete.
    objWinsock->SendData(request);
}

void clsHTTP::OnData(const QByteArray& data) {
    if (!m_busy)
        return;
    cTimer->Restart();
    m_response += data;
    if (blnFinishAfterFirstData)
        objWinsock->Disconnect();
}

void clsHTTP::OnClosed() {
    if (!m_busy)
        return;
    Finish();
}

void clsHTTP::OnError(int number, const QString& description) {
    Q_UNUSED(number);
    // A refused or failed connection ends through the time limit; a certificate that cannot be
    // trusted ends the request at once as a failure of its own.
    if (!m_busy || !objWinsock->blnLastErrorTLS())
        return;
    m_busy = false;
    cTimer->setEnabled(false);
    QString reason = description;
    reason.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    strHeader = QStringLiteral("HTTP/1.1 %1 %2").arg(kStatusTlsError).arg(reason);
    strBody.clear();
    intHTTPResponse = kStatusTlsError;
    Q_EMIT Finished();
}

void clsHTTP::OnTimer() {
    if (!m_busy)
        return;
    // Marked first, so that the Closed raised by the disconnect does not end it a second time.
    m_busy = false;
    objWinsock->Disconnect();
    cTimer->setEnabled(false);
    strHeader = QStringLiteral("HTTP/1.1 999 Timeout");
    intHTTPResponse = kStatusTimeout;
    strBody.clear();
    Q_EMIT Finished();
}

void clsHTTP::Finish() {
    m_busy = false;
    cTimer->setEnabled(false);
    const qsizetype end = m_response.indexOf("\r\n\r\n");
    if (end >= 0) {
        strHeader = DecodeText(m_response.left(end));
        strBody = DecodeText(m_response.mid(end + 4));
    } else {
        strHeader = DecodeText(m_response);
        strBody.clear();
    }
    intHTTPResponse = StatusFromHeader(strHeader);
    Q_EMIT Finished();
}
