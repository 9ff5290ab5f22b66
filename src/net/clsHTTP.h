#pragma once
// Fetches one URL at a time with an HTTP/1.1 HEAD or GET over one CSocket and raises Finished
// exactly once per request. A time limit, restarted on the connection and on every chunk,
// ends a request that shows no sign of life with the made-up status 999. https addresses go
// over TLS with certificate verification; a failed verification ends the request at once with
// the made-up status 998 and the reason in the status line. A refused connection ends at once
// with 997, a host name that cannot be resolved with 996. Redirects are not followed here.
// An answer is complete when its framing says so (Content-Length, the last chunk of a chunked
// body, or no body at all), or when the server closes; chunked bodies are decoded.
// Given a connection pool, a request asks for the connection to stay open, takes an idle one to
// the same host when there is one, and leaves its own there when the answer allows it; a kept
// connection that the server has closed meanwhile is replaced once by a new one.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>

class CSocket;
class clsConnectionPool;
class clsTimer;

class clsHTTP : public QObject {
    Q_OBJECT
public:
    static constexpr int kStatusTimeout = 999;
    static constexpr int kStatusTlsError = 998;
    static constexpr int kStatusRefused = 997;
    static constexpr int kStatusHostNotFound = 996;

    explicit clsHTTP(QObject* parent = nullptr);
    ~clsHTTP() override;

    // Results of the current or last request.
    QString strURL;
    QString strHeader;
    QString strBody;
    int intHTTPResponse = 0;
    QString strHost;
    QString strFile;
    int intPort = 80;
    bool blnTLS = false;
    // When true the request ends as soon as the header block of the answer has arrived, so
    // checking a link never downloads its body.
    bool blnFinishAfterFirstData = false;
    // Seconds; 0 gives requests without a time limit.
    qint64 lngTimeout = 60;
    // Seconds for the whole request however busy the server is; 0 for none.
    qint64 lngOverallLimit = 0;
    // Body bytes kept at most; a longer body ends the request with blnTruncated set. 0: no cap.
    qint64 lngMaxBody = 0;
    // The last request ended because its body grew beyond lngMaxBody.
    bool blnTruncated = false;
    // With blnFinishAfterFirstData, a GET whose answer is a 2xx HTML page reads the page all the
    // same, up to lngMaxBody bytes (to find the site's icon in it).
    bool blnReadHtmlPage = false;

    // Everything received for the request, as bytes and as text (UTF-8, else Latin-1).
    const QByteArray& baResponse() const { return m_response; }
    QString strResponse() const;
    // The body as bytes, for callers that decode it themselves.
    QByteArray baBody() const;
    bool blnBusy() const { return m_busy; }

    // Connections are taken from and left in this pool; without one every request has its own.
    void setConnectionPool(clsConnectionPool* pool);
    // The current or last request went over a connection kept from an earlier one.
    bool blnReusedConnection() const { return m_reused; }

    // HEAD request; also sets blnFinishAfterFirstData.
    void Head(const QString& strMURL);
    // GET request; blnFinishAfterFirstData is left as it is.
    void Download(const QString& strMURL);

    // How a URL is taken apart. The port is that after the last ":" of the host part, else 443
    // for https and 80 for everything else; the path keeps its query and loses its fragment.
    // An IPv6 literal ("[::1]") gives the address without its brackets.
    static QString SplitHost(const QString& strURL);
    static int SplitPort(const QString& strURL);
    static QString SplitFile(const QString& strURL);
    static bool IsHttps(const QString& strURL);
    // The number at the start of the text after the first space of a status line, else 0.
    static int StatusFromHeader(const QString& strHeader);
    // The value of the Host line: the host as sent on the wire (an international name in its
    // ASCII form, an IPv6 literal in brackets) and the port when it is not the scheme's own.
    static QString HostHeader(const QString& strHost, int intPort, bool blnTLS);
    // The name handed to the resolver: international names in their ASCII form.
    static QString ConnectHost(const QString& strHost);
    // Decodes a chunked body; false while the last chunk has not arrived (or the body is bad).
    // consumed receives the bytes the body took up to the end of its trailer.
    static bool DecodeChunked(const QByteArray& raw, QByteArray* out, qsizetype* consumed = nullptr);
    // What tells connections to different servers apart: scheme, host as connected to, port.
    static QString ConnectionKey(const QString& strURL);

    // Certificates trusted in addition to the system's; only tests use this.
    static void AddExtraCaCertificates(const QList<QSslCertificate>& certificates);
    static void ClearExtraCaCertificates();

Q_SIGNALS:
    void Finished();

private:
    void Start(const QString& strMURL, bool blnHead);
    void Connect();
    void Abandon();
    void AttachSocket(CSocket* socket);
    // Whether the connection may carry the next request once this answer is complete.
    bool ConnectionReusable();
    // A kept connection that ends before the first byte of the answer gets one new try.
    bool RetryFresh();
    void OnConnected();
    void OnData(const QByteArray& data);
    void OnClosed();
    void OnError(int number, const QString& description);
    void OnTimer();
    void Finish();
    void EndWith(int intStatus, const QString& strReason);
    // Whether the answer received so far is complete by its own framing.
    bool AnswerComplete();
    bool ReadsHtmlPage(const QByteArray& header, int status) const;
    static QString DecodeText(const QByteArray& bytes);

    CSocket* objWinsock = nullptr;
    QPointer<clsConnectionPool> m_pool;
    QString m_key;
    bool m_reused = false;
    clsTimer* cTimer = nullptr;
    class QTimer* m_overall = nullptr;
    QByteArray m_response;
    qsizetype m_headerEnd = -1;
    bool m_head = true;
    bool m_busy = false;
    QByteArray m_body;
};
