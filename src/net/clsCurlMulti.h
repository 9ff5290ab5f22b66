#pragma once
// Runs libcurl transfers on the event loop of the thread that owns them. libcurl's multi
// interface says which sockets to watch and when to wake up; socket notifiers and a single-shot
// timer hand that back to it. Nothing here blocks: a transfer is started, and Finished follows
// later from the event loop.
//
// One clsCurlMulti keeps the connections of the transfers added to it (libcurl's connection
// cache), so a series of FTP commands to one server goes over one login. Deleting the multi
// closes them.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <curl/curl.h>
#include <functional>

class QSocketNotifier;
class QTimer;
class clsCurlTransfer;

class clsCurlMulti : public QObject {
    Q_OBJECT
public:
    explicit clsCurlMulti(QObject* parent = nullptr);
    // Transfers still running end with CURLE_ABORTED_BY_CALLBACK (their Finished is raised).
    ~clsCurlMulti() override;

    CURLM* Handle() const { return m_multi; }
    int RunningCount() const { return static_cast<int>(m_transfers.size()); }

private:
    friend class clsCurlTransfer;
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    bool Add(clsCurlTransfer* transfer);
    void Remove(clsCurlTransfer* transfer);
    void Act(curl_socket_t socket, int events);
    void CollectDone();
    void DropWatch(curl_socket_t socket);
    void Kick();

    static int SocketCallback(CURL* easy, curl_socket_t socket, int what, void* userp, void* socketp);
    static int TimerCallback(CURLM* multi, long timeoutMs, void* userp);

    CURLM* m_multi = nullptr;
    QTimer* m_timer = nullptr;
    QTimer* m_kick = nullptr;
    QHash<curl_socket_t, Watch> m_watches;
    QList<clsCurlTransfer*> m_transfers;
    bool m_acting = false;
};

// One libcurl easy handle and its callbacks. Set the options on Handle() (the data, read,
// progress and debug callbacks are already wired to the members below), then Start().
class clsCurlTransfer : public QObject {
    Q_OBJECT
public:
    explicit clsCurlTransfer(clsCurlMulti* multi, QObject* parent = nullptr);
    // A running transfer is taken out of its multi without Finished.
    ~clsCurlTransfer() override;

    CURL* Handle() const { return m_easy; }
    // Adds the transfer to its multi; false when libcurl refused (then no Finished follows).
    bool Start();
    // Ends a running transfer at the next chance: Finished follows with CURLE_ABORTED_BY_CALLBACK
    // (or the code it had already reached).
    void Abort();
    bool Running() const { return m_running; }
    bool Aborted() const { return m_abort; }

    // The outcome of the last run: libcurl's code and its own text about it (English, for the
    // log; the error buffer where libcurl filled it, else curl_easy_strerror).
    CURLcode Result() const { return m_result; }
    QString ErrorText() const;
    // The last reply code of the server (FTP, SMTP); 0 without one.
    long ResponseCode() const;

    // Called with every block of data received; false ends the transfer with CURLE_WRITE_ERROR.
    std::function<bool(const char* data, size_t size)> onData;
    // Fills the buffer with upload data: the count written, 0 at the end, CURL_READFUNC_ABORT to
    // end the transfer.
    std::function<size_t(char* buffer, size_t size)> onRead;
    // The totals libcurl knows (0 when unknown) and the counts so far.
    std::function<void(curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)> onProgress;

    // A secret in a protocol line is replaced by asterisks: the argument of PASS and AUTH, and
    // every line sent after AUTH until the server accepts or refuses the login.
    static QString MaskedLine(const QString& line, bool* blnInAuth);

Q_SIGNALS:
    // A protocol line as it passes: outgoing lines start "< ", incoming "> ", libcurl's own
    // notes "* ". Secrets are masked.
    void LogLine(const QString& line);
    void Finished(int code);

private:
    friend class clsCurlMulti;
    void Done(CURLcode code);
    void Debug(curl_infotype type, const char* data, size_t size);

    static size_t WriteCallback(char* data, size_t size, size_t count, void* userp);
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* userp);
    static int ProgressCallback(void* userp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);
    static int DebugCallback(CURL* easy, curl_infotype type, char* data, size_t size, void* userp);

    QPointer<clsCurlMulti> m_multi;
    CURL* m_easy = nullptr;
    bool m_running = false;
    bool m_abort = false;
    bool m_inAuth = false;
    CURLcode m_result = CURLE_OK;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray m_partialIn;
    QByteArray m_partialOut;
};
