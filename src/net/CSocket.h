#pragma once
// One TCP endpoint (an outgoing connection, an accepted one or a listening port) driven by the
// event loop of the thread that owns it. Every call returns at once; outcomes come back as
// signals. Handlers may call Disconnect, Connect or SendData on the raising object: the old
// platform socket is detached before any signal about its end is raised and deleted later.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringDecoder>

class QTcpServer;
class QTcpSocket;

class CSocket : public QObject {
    Q_OBJECT
public:
    enum StateValue { sckClosed = 1, sckListening = 2, sckConnecting = 3, sckConnected = 4 };

    explicit CSocket(QObject* parent = nullptr);
    ~CSocket() override;

    // Non-zero while the object holds an open socket; a new number for every socket it opens.
    qint64 SocketHandle() const { return m_handle; }
    int State() const { return m_state; }
    int LocalPort() const { return m_localPort; }
    void setLocalPort(int v) { m_localPort = v; }
    QString LocalIP() const { return m_localIP; }
    // The local address of the open connection ("" without one): the address the peer reaches
    // this side on.
    QString LocalAddress() const;
    QString RemoteHost() const { return m_remoteHost; }
    void setRemoteHost(const QString& v) { m_remoteHost = v; }
    int RemotePort() const { return m_remotePort; }
    void setRemotePort(int v) { m_remotePort = v; }
    QString LineSeparator() const { return m_lineSeparator; }
    void setLineSeparator(const QString& v) { m_lineSeparator = v; }

    // With TLS on, Connect is raised only after the handshake and a verified certificate for
    // strPeerName (the host given to Connect when empty); a failed handshake is an Error.
    bool blnTLS() const { return m_blnTLS; }
    void setBlnTLS(bool v) { m_blnTLS = v; }
    QString strPeerName() const { return m_strPeerName; }
    void setStrPeerName(const QString& v) { m_strPeerName = v; }
    // True when the last Error came from the TLS layer (certificate or handshake).
    bool blnLastErrorTLS() const { return m_lastErrorTLS; }

    // Certificates trusted in addition to the system's, for encrypted connections made from now
    // on (the tests' own authority, `lkh --ca-file`, the link checker's certificate file). One
    // already in the list is not added again.
    static void AddExtraCaCertificates(const QList<QSslCertificate>& certificates);
    static void ClearExtraCaCertificates();

    void Connect(const QString& Host, int Port);
    // Turns the open plain connection into an encrypted one (the STARTTLS of text protocols),
    // verifying the certificate for PeerName; Encrypted follows, or Error and Closed.
    void StartTLS(const QString& PeerName);
    void Listen();
    void Accept(CSocket* server);
    // Text is sent as UTF-8 with LineSeparator appended; bytes are sent as they are.
    void SendData(const QString& data);
    void SendData(const QByteArray& data);
    void SendByte(quint8 data);
    void Disconnect();

    // The description of a platform socket error number, "" for a number not in the table.
    static QString ErrorText(int number);

Q_SIGNALS:
    // The Connect event: the outgoing connection is established and State is already 4.
    void Connected();
    void Closed();
    void SendComplete();
    void DataArrival(const QByteArray& BinData, const QString& RemoteHostIP);
    void LineDataArrival(const QString& LineData, const QString& RemoteHostIP);
    void Error(int Number, const QString& Description);
    void ConnectionRequest();
    void Encrypted();

private:
    void Attach(QTcpSocket* socket);
    // Detaches and schedules the deletion of the platform socket; raises nothing.
    void Release();
    void OnEstablished();
    void OnReadyRead();
    void OnBytesWritten();
    void OnPeerClosed();
    void OnSocketError(int error);
    void ReadChunk(const QByteArray& chunk);
    static QString PlainAddress(const QString& address);

    QTcpSocket* m_sock = nullptr;
    QTcpServer* m_server = nullptr;
    qint64 m_handle = 0;
    int m_state = sckClosed;
    int m_localPort = 0;
    QString m_localIP;
    QString m_remoteHost;
    int m_remotePort = 0;
    QString m_lineSeparator;
    QString m_lineBuffer;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    bool m_blnTLS = false;
    QString m_strPeerName;
    QStringList m_sslErrors;
    bool m_lastErrorTLS = false;
    bool m_sendPending = false;
};
