#pragma once
// Sends one plain-text mail to one or more recipients over SMTP and reports its stages and its
// outcome as signals. One object serves one send(); while it waits for the server the event
// loop runs, so the window that started it stays responsive.
//
// The conversation itself is libcurl's (clsCurlTransfer): STARTTLS or implicit TLS, the login
// (whatever mechanism the server offers), the envelope, dot-stuffing and the MIME body with its
// quoted-printable text. This class builds the header, watches the conversation for its status
// lines and its time limits, and turns the outcome into a German explanation.
//
// Security: the connection is encrypted with STARTTLS whenever the server offers it (implicit
// TLS on port 465), with the certificate verified by the trust rules; a password is only sent
// over an encrypted connection or to the loopback host, and it never appears in a status text.

#include "net/modCurlTrust.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

class clsCurlTransfer;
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
    // The trust rules for this sending instead of the current settings (lkh mail --ca-file).
    void setTrust(const CurlTrust& trust) { m_trust = trust; }
    // After a send that failed on the server's certificate: what was refused (blnPresent),
    // for OfferToTrustCertificate.
    const CurlTrustProblem& TrustProblem() const { return m_trustProblem; }

    // Trimmed, not empty, one "@" after the first character; and nothing that could end a
    // command or header line or an angle-bracket address (control characters, blanks, "<>").
    static bool IsValidEmailAddress(const QString& strText);

    // Sends the mail. Returns after SendSuccesful, SendFailed or SendCancelled, or at once
    // without any of them when the user cancels the SMTP password prompt.
    void send();
    // Ends a running send(): the user cancelled, which is no failure. The sending ends with
    // SendCancelled instead of SendFailed.
    void Abort();

    // The name this machine greets the server with: its host name, "localhost" without one.
    static QString HelloName();
    // The message text as it goes into the MIME part: every line ending CR LF. The part is
    // sent quoted-printable, so line length and 8-bit characters are libcurl's encoder's.
    static QByteArray BodyText(const QString& strMessage);
    // RFC 5322 date with English names and the zone offset.
    static QString MailDate(const QDateTime& when);
    // A header's free text as the pieces of a header line: ASCII words as they are, the others
    // in RFC 2047 encoded words (UTF-8, Base64) that each hold whole words (a word too long for
    // one is split between characters, never inside one). In a phrase (a display name) a word
    // that is no atom is encoded too. CR and LF become blanks, so that no text can start a
    // header line of its own.
    static QByteArrayList HeaderWords(const QString& strText, bool blnPhrase = false);
    // A display name with its address: "Name" <a@b>, the bare address without a name.
    static QByteArrayList Mailbox(const QString& strName, const QString& strAddress, bool blnBracketAlone);
    // "Name: " and the pieces, one blank apart, folded before a piece that would make the line
    // longer than 76 characters.
    static QByteArray FoldedHeader(const QByteArray& name, const QByteArrayList& pieces);
    // The header fields (each folded, without its final CR LF); libcurl adds the MIME ones.
    QByteArrayList HeaderLines(const QDateTime& when) const;

Q_SIGNALS:
    void SendSuccesful();
    void SendFailed(const QString& Explanation);
    void SendCancelled();
    void Status(const QString& Status);
    void Progress(long PercentComplete);

private:
    void Record(const QString& strError);
    void Withdraw(const QString& strError);
    void Fail();
    QStringList Addresses() const;
    // One attempt at the whole conversation; false when the wait for it was cancelled from
    // outside (the application quits), which ends the sending without a signal.
    bool RunTransfer(const QString& user, const QString& password, bool requireTls);
    void OnLogLine(const QString& line);
    void RestartWatchdog();
    // The German explanation of a failed transfer; also whether the connection was still up.
    QString Explain(int code, bool* blnServerThere) const;

    // Asks the running transfer to end (on its own thread).
    void StopTransfer();

    QPointer<clsCurlTransfer> m_transfer;
    std::atomic<bool> m_stop{false};
    clsWait* m_wait = nullptr;
    QTimer m_watchdog;

    QString m_host;
    int m_port = 25;
    QString m_from, m_fromName, m_recipient, m_recipientName, m_subject, m_message, m_xMailer;
    int m_connectTimeout = 10;
    int m_messageTimeout = 60;
    int m_connectRetry = 5;
    bool m_implicitTLS = false;
    std::optional<QString> m_authPassword;
    std::optional<CurlTrust> m_trust;
    CurlTrustProblem m_trustProblem;

    QStringList m_errors;
    bool m_cancelled = false;
    bool m_failing = false;

    // What the conversation of the running attempt has shown so far.
    struct Talk {
        bool blnConnected = false;  // the TCP connection stood
        bool blnGreeted = false;    // the server said something
        bool blnAuthWanted = false;
        bool blnAuthSent = false;
        bool blnRcptSent = false;
        bool blnInData = false;     // the message is on its way or awaits its answer
        bool blnTimedOut = false;   // the watchdog ended it
        bool blnServerQuit = false; // the server said 421 and went
        bool blnNotStarted = false; // libcurl did not take the transfer
        bool blnQuitSent = false;
        int intResult = 0;          // libcurl's code and its own text about it
        QString strCurlText;
        QString strOpenFirst;       // the first line of a reply that has not ended yet
        int intOpenLines = 0;
        int intLastCode = 0;        // the last whole reply
        QStringList lastText;
    } m_talk;
};
