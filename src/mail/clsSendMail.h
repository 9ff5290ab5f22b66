#pragma once
// Sends one plain-text mail to one or more recipients over SMTP and reports its stages and its
// outcome as signals. One object serves one send(); while it waits for the server the event
// loop runs, so the window that started it stays responsive.
//
// Security: the connection is encrypted with STARTTLS whenever the server offers it (implicit
// TLS on port 465), with the certificate verified; a password is only sent over an encrypted
// connection or to the loopback host, and it never appears in a status text.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class CSocket;
class clsWait;

class clsSendMail : public QObject {
    Q_OBJECT
public:
    explicit clsSendMail(QObject* parent = nullptr);
    ~clsSendMail() override;

    QString SMTPHost() const { return m_host; }
    void setSMTPHost(const QString& v) { m_host = v.trimmed(); }
    int SMTPPort() const { return m_port; }
    void setSMTPPort(int v);
    QString From() const { return m_from; }
    void setFrom(const QString& v);
    QString FromDisplayName() const { return m_fromName; }
    void setFromDisplayName(const QString& v) { m_fromName = v; }
    QString Recipient() const { return m_recipient; }
    void setRecipient(const QString& v);
    QString RecipientDisplayName() const { return m_recipientName; }
    void setRecipientDisplayName(const QString& v);
    QString Subject() const { return m_subject; }
    void setSubject(const QString& v) { m_subject = v; }
    QString Message() const { return m_message; }
    void setMessage(const QString& v) { m_message = v; }
    QString XMailer() const { return m_xMailer; }
    void setXMailer(const QString& v) { m_xMailer = v; }
    int ConnectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(int v);
    int MessageTimeout() const { return m_messageTimeout; }
    void setMessageTimeout(int v);
    int ConnectRetry() const { return m_connectRetry; }
    void setConnectRetry(int v);
    // TLS from the first byte instead of STARTTLS; port 465 always uses it.
    bool blnImplicitTLS() const { return m_implicitTLS || m_port == 465; }
    void setBlnImplicitTLS(bool v) { m_implicitTLS = v; }

    // The password for this sending instead of the stored one (and instead of asking).
    void setAuthPassword(const QString& v) { m_authPassword = v; }

    // Trimmed, not empty, one "@" after the first character; and nothing that could end a
    // command or header line or an angle-bracket address (control characters, blanks, "<>").
    static bool IsValidEmailAddress(const QString& strText);

    // Sends the mail. Returns after SendSuccesful or SendFailed, or at once without either when
    // the user cancels the SMTP password prompt.
    void send();
    void ResetGlobals();
    void Shutdown();
    // Ends a running send() at its next wait: the user cancelled, which is no failure. The
    // sending ends with SendCancelled instead of SendFailed.
    void Abort();

    // The pieces of the message, as they go on the wire.
    // Lines end in CR LF; a leading "." is doubled; lines over 998 bytes are broken (at the last
    // blank that fits, else after as many whole characters as fit).
    static QByteArray PrepareBody(const QString& strMessage);
    // RFC 5322 date with English names and the zone offset.
    static QString MailDate(const QDateTime& when);
    // A header's free text: ASCII as it is, otherwise RFC 2047 encoded words (UTF-8, Base64),
    // folded; CR and LF become blanks so that no text can start a header line of its own.
    static QByteArray HeaderText(const QString& strText);
    // A display name with its address: "Name" <a@b>, the bare address without a name.
    static QByteArray Mailbox(const QString& strName, const QString& strAddress, bool blnBracketAlone);
    // The whole header block, each line ending in CR LF, without the empty line after it.
    QByteArray HeaderLines(const QDateTime& when) const;

Q_SIGNALS:
    void SendSuccesful();
    void SendFailed(const QString& Explanation);
    void SendCancelled();
    void Status(const QString& Status);
    void Progress(long PercentComplete);

private:
    struct Reply {
        int code = 0;
        QString text;  // the text after the code of every line, one line each
        QString whole; // the lines as they came
    };
    void Record(const QString& strError);
    void Withdraw(const QString& strError);
    void Fail();
    void TimeoutFail();
    // Waits at most seconds for the condition; false on time-out, abort or a failure the socket
    // reported (which has then been raised).
    bool Await(const std::function<bool()>& condition, int seconds);
    // Waits for the next reply: nullopt after a failure (already raised).
    bool NextReply(Reply& reply, int seconds);
    // Sends a command and expects one of the codes; anything else fails with the reply's text.
    bool Command(const QByteArray& command, std::initializer_list<int> ok, int seconds, Reply* reply = nullptr);
    bool Hello(const QString& domain);
    bool Login(const QString& user, const QString& password);
    void SendRaw(const QByteArray& data);
    void OnData(const QByteArray& data);
    void OnError(int number, const QString& description);
    void OnClosed();
    void Wake();
    QStringList Addresses() const;

    CSocket* m_socket = nullptr;
    clsWait* m_wait = nullptr;

    QString m_host;
    int m_port = 25;
    QString m_from, m_fromName, m_recipient, m_recipientName, m_subject, m_message, m_xMailer;
    int m_connectTimeout = 10;
    int m_messageTimeout = 60;
    int m_connectRetry = 5;
    bool m_implicitTLS = false;
    std::optional<QString> m_authPassword;

    QStringList m_errors;
    bool m_connected = false;
    bool m_encrypted = false;
    bool m_abort = false;
    bool m_cancelled = false;
    bool m_failPending = false;
    bool m_failing = false;
    bool m_closed = false;
    QByteArray m_in;
    QStringList m_pendingLines;
    QQueue<Reply> m_replies;
    QStringList m_capabilities;
};
