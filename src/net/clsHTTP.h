#pragma once
// Fetches one URL at a time with an HTTP/1.1 HEAD or GET over one CSocket and raises Finished
// exactly once per request. A time limit, restarted on the connection and on every chunk,
// ends a request that shows no sign of life with the made-up status 999. https addresses go
// over TLS with certificate verification; a failed verification ends the request at once with
// the made-up status 998 and the reason in the status line. Redirects are not followed here.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

class CSocket;
class clsTimer;

class clsHTTP : public QObject {
    Q_OBJECT
public:
    static constexpr int kStatusTimeout = 999;
    static constexpr int kStatusTlsError = 998;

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
    // When true the request ends as soon as the first chunk of the answer has arrived.
    bool blnFinishAfterFirstData = false;
    // Seconds; 0 gives requests without a time limit.
    qint64 lngTimeout = 60;

    // Everything received for the request, as bytes and as text (UTF-8, else Latin-1).
    const QByteArray& baResponse() const { return m_response; }
    QString strResponse() const;
    // The body as bytes, for callers that decode it themselves.
    QByteArray baBody() const;
    bool blnBusy() const { return m_busy; }

    // HEAD request; also sets blnFinishAfterFirstData.
    void Head(const QString& strMURL);
    // GET request; blnFinishAfterFirstData is left as it is.
    void Download(const QString& strMURL);

    // How a URL is taken apart. The port is that after the last ":" of the host part, else 443
    // for https and 80 for everything else; the path keeps its query and loses its fragment.
    static QString SplitHost(const QString& strURL);
    static int SplitPort(const QString& strURL);
    static QString SplitFile(const QString& strURL);
    static bool IsHttps(const QString& strURL);
    // The number at the start of the text after the first space of a status line, else 0.
    static int StatusFromHeader(const QString& strHeader);

    // Certificates trusted in addition to the system's; only tests use this.
    static void AddExtraCaCertificates(const QList<QSslCertificate>& certificates);
    static void ClearExtraCaCertificates();

Q_SIGNALS:
    void Finished();

private:
    void Start(const QString& strMURL, bool blnHead);
    void Abandon();
    void OnConnected();
    void OnData(const QByteArray& data);
    void OnClosed();
    void OnError(int number, const QString& description);
    void OnTimer();
    void Finish();
    static QString DecodeText(const QByteArray& bytes);

    CSocket* objWinsock;
    clsTimer* cTimer = nullptr;
    QByteArray m_response;
    qsizetype m_headerEnd = -1;
    bool m_head = true;
    bool m_busy = false;
};
