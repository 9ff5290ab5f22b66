/*
 * Runs one HTTP/1.1 HEAD or GET at a time over a CSocket and emits Finished once per request.
 * Start resets the result fields and arms the silence timer and the optional overall timer. It
 * then either takes a connected socket from the pool or connects anew. OnConnected writes the
 * request, OnData gathers bytes until AnswerComplete judges the answer framed, and Finish splits
 * header and body. A close, a socket error or a timer ends a request through Finish, EndWith or
 * OnTimer, and each of these clears m_busy first so that later socket signals are ignored.
 */
#include "net/clsHTTP.h"

#include "net/CSocket.h"
#include "net/clsConnectionPool.h"
#include "net/clsTimer.h"

#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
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

// The authority without user information.
QString hostPortOf(const QString& strURL) {
    QString host = authorityOf(strURL);
    // Everything up to the first "@" is taken as user information, so "u@h:8443" gives "h:8443".
    const qsizetype at = host.indexOf(QLatin1Char('@'));
    if (at >= 0)
        host = host.mid(at + 1);
    return host;
}

// The text of a header line "Name: value" (name without case); false when the line is missing.
bool headerLine(const QByteArray& header, const QByteArray& name, QByteArray* value) {
    for (const QByteArray& line : header.split('\n')) {
        // Dropping a trailing CR lets lines ending in CRLF and in a bare LF be handled alike.
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = l.indexOf(':');
        // colon > 0 skips lines that start with ":". The first line whose name matches wins, so
        // the later values of a repeated header are not seen.
        if (colon > 0 && l.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            *value = l.mid(colon + 1).trimmed();
            return true;
        }
    }
    return false;
}

// Header blocks longer than this are not waited for to end.
constexpr qsizetype kMaxHeader = 64 * 1024;

// Leading digits as a number (after optional blanks); 0 when there are none or too many.
int leadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    qint64 n = 0;
    qsizetype digits = 0;
    // Only ASCII digits count: QChar::isDigit also accepts digits of other scripts, which
    // subtracting '0' would turn into wrong values.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        n = n * 10 + (text.at(i).unicode() - '0');
        ++i;
        // A tenth digit returns 0, so the result always fits an int, at most 999999999. For
        // example, "  404 Not Found" gives 404.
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
        // Bytes up to 0x20 (controls and the blank) and from 0x7F up are escaped after UTF-8
        // encoding, so "/a b" is sent as "/a%20b" and "é" as "%C3%A9". A "%" already present
        // passes unchanged, so a path that is already encoded is not encoded twice.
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

clsHTTP::clsHTTP(QObject* parent) : QObject(parent) {
    // The constructor always attaches a socket, so objWinsock is never null in the handlers.
    AttachSocket(new CSocket(this));
}

void clsHTTP::AttachSocket(CSocket* socket) {
    objWinsock = socket;
    // Reparenting gives this object ownership of the socket, a pooled one included, so the socket
    // is deleted together with it.
    socket->setParent(this);
    connect(objWinsock, &CSocket::Connected, this, &clsHTTP::OnConnected);
    // The second argument of DataArrival is not used here.
    connect(objWinsock, &CSocket::DataArrival, this, [this](const QByteArray& data, const QString&) { OnData(data); });
    connect(objWinsock, &CSocket::Closed, this, &clsHTTP::OnClosed);
    connect(objWinsock, &CSocket::Error, this, &clsHTTP::OnError);
}

void clsHTTP::setConnectionPool(clsConnectionPool* pool) {
    m_pool = pool;
}

QString clsHTTP::ConnectionKey(const QString& strURL) {
    // Builds the same key that Start uses with the pool, so a caller can tell which URLs could
    // share a connection.
    return clsConnectionPool::Key(IsHttps(strURL), ConnectHost(SplitHost(strURL)), SplitPort(strURL));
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
    QString host = hostPortOf(strURL);
    // An IPv6 literal is cut at its closing bracket, so "[::1]:8080" gives "::1". Without a "]",
    // everything after the "[" is taken.
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        return close < 0 ? host.mid(1) : host.mid(1, close - 1);
    }
    // Otherwise the last colon splits off the port, so "h:8080" gives "h".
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
    QString auth = hostPortOf(strURL);
    // The colons of an IPv6 literal are no port separators.
    const qsizetype bracket = auth.indexOf(QLatin1Char(']'));
    if (bracket >= 0)
        auth = auth.mid(bracket + 1);
    const qsizetype colon = auth.lastIndexOf(QLatin1Char(':'));
    // A trailing colon, as in "h:", gives the scheme's own port.
    if (colon < 0 || colon == auth.size() - 1)
        return fallback;
    const int port = leadingNumber(QStringView(auth).mid(colon + 1));
    // An out-of-range or non-numeric port falls back too: for http, "h:99999" gives 80, and so
    // does "h:x", because leadingNumber gives 0.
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
    // "HTTP/1.1 404 Not Found" gives 404. A line without a blank gives 0.
    const qsizetype space = strHeader.indexOf(QLatin1Char(' '));
    if (space < 0)
        return 0;
    return leadingNumber(QStringView(strHeader).mid(space + 1));
}

QString clsHTTP::ConnectHost(const QString& strHost) {
    // A colon only remains in an IPv6 literal, because SplitHost drops the port, and such a
    // literal is not passed to QUrl::toAce. An empty ACE result, from a name toAce cannot convert,
    // keeps the name as it is.
    if (strHost.contains(QLatin1Char(':')))
        return strHost;
    const QByteArray ace = QUrl::toAce(strHost);
    return ace.isEmpty() ? strHost : QString::fromLatin1(ace);
}

QString clsHTTP::HostHeader(const QString& strHost, int intPort, bool blnTLS) {
    // For example, ("::1", 8080, false) gives "[::1]:8080", and a host on port 443 with TLS gives
    // the bare host.
    QString host = strHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + strHost + QLatin1Char(']')
                                                       : ConnectHost(strHost);
    if (intPort != (blnTLS ? 443 : 80))
        host += QLatin1Char(':') + QString::number(intPort);
    return host;
}

bool clsHTTP::DecodeChunked(const QByteArray& raw, QByteArray* out, qsizetype* consumed) {
    qsizetype pos = 0;
    if (out)
        out->clear();
    for (;;) {
        // Each round reads one size line, then that many data bytes and the two bytes after them.
        // Any missing piece returns false, which AnswerComplete reads as "not complete yet".
        const qsizetype eol = raw.indexOf("\r\n", pos);
        if (eol < 0)
            return false;
        // The size may carry extensions after ";".
        QByteArray sizeText = raw.mid(pos, eol - pos);
        const qsizetype semi = sizeText.indexOf(';');
        if (semi >= 0)
            sizeText.truncate(semi);
        bool ok = false;
        // Sizes are hexadecimal, so "1a" means 26 bytes. A size line that is not hex fails at
        // once.
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return false;
        pos = eol + 2;
        // Trace: "5\r\nhello\r\n0\r\n\r\n" appends "hello", reaches the zero chunk at position 10,
        // finds the empty line at 13 and sets consumed to 15, the whole input.
        if (size == 0) {
            // Trailer lines up to an empty line end the body.
            for (;;) {
                const qsizetype end = raw.indexOf("\r\n", pos);
                if (end < 0)
                    return false;
                // Trailer lines are stepped over. The empty line ends the body, and consumed
                // counts up to and including its CRLF.
                if (end == pos) {
                    if (consumed)
                        *consumed = end + 2;
                    return true;
                }
                pos = end + 2;
            }
        }
        // The data and the two bytes that follow it must both have arrived before the chunk is
        // taken.
        if (raw.size() - pos < size + 2)
            return false;
        if (out)
            out->append(raw.constData() + pos, size);
        pos += size + 2;
    }
}

QString clsHTTP::DecodeText(const QByteArray& bytes) {
    // A fresh decoder on each call keeps errors from earlier text from carrying over. Any invalid
    // UTF-8 sequence makes the whole text Latin-1, which maps every byte.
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
    return m_body;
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
    if (m_overall)
        m_overall->stop();
    if (objWinsock->SocketHandle() != 0) {
        // The blocker keeps the Closed and Error signals raised by this disconnect from reaching
        // OnClosed or OnError, which would otherwise finish the abandoned request.
        const QSignalBlocker block(objWinsock);
        objWinsock->Disconnect();
    }
}

void clsHTTP::Start(const QString& strMURL, bool blnHead) {
    // Abandon runs before any field is reset, so the old request's socket and timers are quiet
    // before the new values go in.
    if (m_busy)
        Abandon();
    strURL = strMURL;
    m_response.clear();
    m_body.clear();
    // -1 means the end of the header block has not been found yet; AnswerComplete sets it.
    m_headerEnd = -1;
    blnTruncated = false;
    strHeader.clear();
    strBody.clear();
    intHTTPResponse = 0;
    m_head = blnHead;
    strHost = SplitHost(strMURL);
    strFile = SplitFile(strMURL);
    intPort = SplitPort(strMURL);
    blnTLS = IsHttps(strMURL);

    // The timer is created on first use and kept, with its connection, for every later request.
    if (!cTimer) {
        cTimer = new clsTimer(this);
        connect(cTimer, &clsTimer::Timer, this, &clsHTTP::OnTimer);
    }
    // Seconds become milliseconds, so lngTimeout 60 gives 60000.
    cTimer->setInterval(lngTimeout > 0 ? lngTimeout * 1000 : 0);
    cTimer->setEnabled(true);
    if (lngOverallLimit > 0) {
        if (!m_overall) {
            m_overall = new QTimer(this);
            m_overall->setSingleShot(true);
            connect(m_overall, &QTimer::timeout, this, &clsHTTP::OnTimer);
        }
        // Clamped to the largest int: 3000000 seconds would be 3000000000 ms and is cut to
        // 2147483647.
        m_overall->start(int(qMin<qint64>(lngOverallLimit * 1000, std::numeric_limits<int>::max())));
    } else if (m_overall) {
        m_overall->stop();
    }
    m_busy = true;
    m_key = clsConnectionPool::Key(blnTLS, ConnectHost(strHost), intPort);
    m_reused = false;
    if (m_pool) {
        // A kept socket is already connected, so OnConnected is called directly instead of waiting
        // for a Connected signal.
        if (CSocket* kept = m_pool->Take(m_key, this)) {
            // The connection this object had is closed; it is not needed beside the kept one.
            CSocket* old = objWinsock;
            disconnect(old, nullptr, this, nullptr);
            {
                const QSignalBlocker quiet(old);
                old->Disconnect();
            }
            old->deleteLater();
            // m_reused marks the request for RetryFresh, which reconnects once if the kept
            // connection turns out to be closed.
            AttachSocket(kept);
            m_reused = true;
            OnConnected();
            return;
        }
    }
    Connect();
}

void clsHTTP::Connect() {
    // TLS and the peer name are set before each Connect, because the same socket object can serve
    // http and https requests in turn.
    objWinsock->setBlnTLS(blnTLS);
    // The certificate is checked against the name as the resolver knows it.
    const QString connectHost = ConnectHost(strHost);
    objWinsock->setStrPeerName(connectHost);
    objWinsock->Connect(connectHost, intPort);
}

bool clsHTTP::RetryFresh() {
    // Only a busy request on a reused connection that has received no bytes gets a retry. Clearing
    // m_reused first makes a second failure end the request normally.
    if (!m_busy || !m_reused || !m_response.isEmpty())
        return false;
    m_reused = false;
    // Restarted so that the fresh connection gets a full silence interval.
    cTimer->Restart();
    {
        // Blocked so that the Closed raised by this disconnect does not re-enter OnClosed.
        const QSignalBlocker quiet(objWinsock);
        objWinsock->Disconnect();
    }
    Connect();
    return true;
}

void clsHTTP::OnConnected() {
    // Connected can still arrive after a timeout or Abandon, and is ignored then.
    if (!m_busy)
        return;
    cTimer->Restart();
    QByteArray request;
    request += m_head ? "HEAD " : "GET ";
    request += requestTarget(strFile);
    request += " HTTP/1.1\r\n";
    request += "Host: " + HostHeader(strHost, intPort, blnTLS).toUtf8() + "\r\n";
    request += "Accept: */*\r\n";
    // HTTP/1.1 keeps the connection open unless asked not to.
    if (!m_pool)
        request += "Connection: Close\r\n";
    request += "User-Agent: Linkhort\r\n";
    request += "\r\n";
    // The socket buffers what cannot be sent at once; nothing waits here for SendComplete.
    objWinsock->SendData(request);
}

void clsHTTP::OnData(const QByteArray& data) {
    if (!m_busy)
        return;
    // Every chunk restarts the silence timer, so a transfer that stalls times out but a long one
    // that keeps moving does not.
    cTimer->Restart();
    m_response += data;
    if (!AnswerComplete())
        return;
    if (m_pool && ConnectionReusable()) {
        // Handed on before Finished: the next request to this host, perhaps started from the
        // handler of Finished, finds it.
        CSocket* kept = objWinsock;
        // The kept socket is cut off from this object's slots before the pool gets it, and a fresh
        // socket takes its place for this object's next request.
        disconnect(kept, nullptr, this, nullptr);
        AttachSocket(new CSocket(this));
        m_pool->Put(m_key, kept);
    } else {
        // The answer is all there: the connection is not needed any more, whatever the server does.
        const QSignalBlocker quiet(objWinsock);
        objWinsock->Disconnect();
    }
    Finish();
}

bool clsHTTP::ConnectionReusable() {
    // A cut-off body, or a header block that never ended, leaves unread bytes on the connection.
    if (blnTruncated || m_headerEnd < 0)
        return false;
    const QByteArray header = m_response.left(m_headerEnd);
    // Only HTTP/1.1 answers are kept. An HTTP/1.0 status line refuses reuse.
    if (!header.startsWith("HTTP/1.1 "))
        return false;
    QByteArray value;
    if (headerLine(header, "Connection", &value) && value.toLower().contains("close"))
        return false;
    // Only an answer whose end is known, with nothing after it, leaves the connection clean.
    const qsizetype bodyStart = m_headerEnd + 4;
    const qsizetype bodyBytes = m_response.size() - bodyStart;
    const int status = StatusFromHeader(QString::fromLatin1(header));
    // An answer without a body is clean only when nothing followed the header block.
    if (m_head || status == 204 || status == 304)
        return bodyBytes == 0;
    if (headerLine(header, "Transfer-Encoding", &value)) {
        // The chunked body must end exactly where the received data ends. If more bytes follow the
        // final "0\r\n\r\n", consumed is smaller than bodyBytes and the connection is not kept.
        qsizetype consumed = 0;
        return value.toLower().contains("chunked") && DecodeChunked(m_response.mid(bodyStart), nullptr, &consumed) &&
               consumed == bodyBytes;
    }
    if (headerLine(header, "Content-Length", &value)) {
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        // For example, Content-Length 5 with 5 body bytes keeps the connection, and 6 bytes do
        // not.
        return ok && length == bodyBytes;
    }
    // Without framing, the body's end is not known, so the connection is not kept.
    return false;
}

bool clsHTTP::ReadsHtmlPage(const QByteArray& header, int status) const {
    QByteArray type;
    // Only a 2xx answer declared as text/html, with blnReadHtmlPage on, is read past its header.
    return blnReadHtmlPage && status >= 200 && status <= 299 && headerLine(header, "Content-Type", &type) &&
           type.toLower().contains("text/html");
}

bool clsHTTP::AnswerComplete() {
    if (m_headerEnd < 0) {
        // The header block ends at the first blank line, and the later +4 steps over its CRLFCRLF.
        const qsizetype end = m_response.indexOf("\r\n\r\n");
        // With no blank line yet, the answer counts as complete once more than kMaxHeader bytes
        // have arrived, so an endless header cannot grow without bound. Finish then treats all of
        // it as header.
        if (end < 0)
            return m_response.size() > kMaxHeader;
        m_headerEnd = end;
        // Interim answers (100 Continue and the like) come before the real one.
        const int status = StatusFromHeader(QString::fromLatin1(m_response.left(end)));
        // For example, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK…" drops the first block and
        // checks again from the real status line.
        if (status >= 100 && status <= 199) {
            m_response.remove(0, end + 4);
            m_headerEnd = -1;
            return AnswerComplete();
        }
    }
    const QByteArray header = m_response.left(m_headerEnd);
    const int status = StatusFromHeader(QString::fromLatin1(header));
    // HEAD answers are done once the header is in. So is, with blnFinishAfterFirstData, every
    // answer that is not an HTML page to be read.
    if (m_head || (blnFinishAfterFirstData && !ReadsHtmlPage(header, status)))
        return true;
    if (status == 204 || status == 304)
        return true;
    // Counts the raw bytes received after the header, so for a chunked body the size lines also
    // count toward lngMaxBody.
    const qint64 bodyBytes = m_response.size() - m_headerEnd - 4;
    if (lngMaxBody > 0 && bodyBytes > lngMaxBody) {
        blnTruncated = true;
        return true;
    }
    QByteArray value;
    if (headerLine(header, "Transfer-Encoding", &value) && value.toLower().contains("chunked"))
        return DecodeChunked(m_response.mid(m_headerEnd + 4), nullptr);
    if (headerLine(header, "Content-Length", &value)) {
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        // A length that does not parse, or a negative one, falls through to false, and the answer
        // then waits for the server to close.
        if (ok && length >= 0)
            return bodyBytes >= length;
    }
    // With no framing, OnClosed finishes the request when the server closes.
    return false;
}

void clsHTTP::OnClosed() {
    // A reused connection that closes before any answer arrives is retried once instead of
    // finishing empty.
    if (!m_busy || RetryFresh())
        return;
    Finish();
}

void clsHTTP::OnError(int number, const QString& description) {
    // A connection that cannot be made ends at once, as does a certificate that cannot be
    // trusted, each as a failure of its own; the time limit is for silence.
    if (!m_busy || RetryFresh())
        return;
    // A TLS failure wins; otherwise error number 11001 maps to kStatusHostNotFound and every other
    // error to kStatusRefused.
    int status = kStatusRefused;
    if (objWinsock->blnLastErrorTLS())
        status = kStatusTlsError;
    else if (number == 11001)
        status = kStatusHostNotFound;
    // An empty description is replaced by CSocket's own text for the number.
    EndWith(status, description.isEmpty() ? CSocket::ErrorText(number) : description);
}

void clsHTTP::EndWith(int intStatus, const QString& strReason) {
    m_busy = false;
    cTimer->setEnabled(false);
    if (m_overall)
        m_overall->stop();
    QString reason = strReason;
    // CR and LF are replaced so that the made-up status line stays on one line: "bad\r\ncert"
    // becomes "bad  cert".
    reason.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The result fields are shaped like an answer with this status, so callers read
    // intHTTPResponse and strHeader the same way for failures.
    strHeader = QStringLiteral("HTTP/1.1 %1 %2").arg(intStatus).arg(reason);
    strBody.clear();
    m_body.clear();
    intHTTPResponse = intStatus;
    Q_EMIT Finished();
}

void clsHTTP::OnTimer() {
    if (!m_busy)
        return;
    // Marked first, so that the Closed raised by the disconnect does not end it a second time.
    m_busy = false;
    // Unlike in Abandon, this disconnect is not blocked: m_busy is already false, so OnClosed
    // returns at once.
    objWinsock->Disconnect();
    cTimer->setEnabled(false);
    if (m_overall)
        m_overall->stop();
    strHeader = QStringLiteral("HTTP/1.1 999 Timeout");
    intHTTPResponse = kStatusTimeout;
    strBody.clear();
    m_body.clear();
    Q_EMIT Finished();
}

void clsHTTP::Finish() {
    m_busy = false;
    cTimer->setEnabled(false);
    if (m_overall)
        m_overall->stop();
    // The split is searched again instead of using m_headerEnd, so an answer ended by a close or
    // by an oversized header is handled the same way.
    const qsizetype end = m_response.indexOf("\r\n\r\n");
    if (end >= 0) {
        const QByteArray header = m_response.left(end);
        m_body = m_response.mid(end + 4);
        QByteArray value;
        QByteArray decoded;
        // Only a complete chunked body is decoded. Otherwise the raw bytes after the header are
        // kept.
        if (!m_head && headerLine(header, "Transfer-Encoding", &value) && value.toLower().contains("chunked") &&
            DecodeChunked(m_body, &decoded))
            m_body = decoded;
        // A truncated body is cut to lngMaxBody bytes.
        if (blnTruncated && lngMaxBody > 0)
            m_body.truncate(lngMaxBody);
        strHeader = DecodeText(header);
        strBody = DecodeText(m_body);
    } else {
        // Without a blank line, everything received is shown as header and the body is empty.
        m_body.clear();
        strHeader = DecodeText(m_response);
        strBody.clear();
    }
    // The status is read from the decoded header text, so an empty or garbled answer gives 0.
    intHTTPResponse = StatusFromHeader(strHeader);
    Q_EMIT Finished();
}
