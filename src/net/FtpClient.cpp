/*
 * Runs FTP operations through libcurl, one easy transfer per call, with a nested event loop so
 * each public method returns only when its call has ended. Every operation fills a Call and hands
 * it to Run. Run sets the options and moves data through prepare, sink and source. It also checks
 * the size limits and, on failure, turns libcurl's code and the last server reply into an
 * FtpErrorKind and a German message. Every log line passes through OnProtocolLine, which records
 * the last command and reply, the TLS state and any announced size for Run to judge. Connections
 * persist between calls in the multi handle, TLS sessions in the share handle.
 */
#include "net/FtpClient.h"

#include "core/modSettingsStore.h"
#include "net/clsCurlMulti.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>
#include <functional>

namespace {

// The settings section the constructor reads from.
const QString kSection = QStringLiteral("settings");

// What a transfer stopped for on our side.
enum class Limit { None, Listing, Announced, MaxDownload, LocalWrite };

// The first line of a server's or libcurl's text, at most 200 characters.
QString Shortened(const QString& text) {
    // Example: a first line of 250 characters becomes its first 200 characters and "…". Later
    // lines are dropped.
    QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.size() > 200)
        line = line.left(200) + QStringLiteral("…");
    return line;
}

// Empty text gives "", so a message never ends in empty parentheses.
QString InParentheses(const QString& text) {
    const QString s = Shortened(text);
    return s.isEmpty() ? QString() : QStringLiteral(" (") + s + QLatin1Char(')');
}

// libcurl's reasons for a connection that could not be made, as a user reads them.
QString ConnectReason(CURLcode code, int intTimeout) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Der Servername ist unbekannt.");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Die Verbindung wurde abgelehnt oder kam nicht zustande.");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Keine Antwort vom Server innerhalb von %1 Sekunden.").arg(intTimeout);
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Die verschlüsselte Verbindung konnte nicht hergestellt werden.");
    default:
        return QStringLiteral("Der Server antwortet nicht wie ein FTP-Server.");
    }
}

// In the log lines handed on by the transfer, "< " starts a command sent and "> " a reply
// received, as MaskLogLine's "< PASS " also assumes.
bool IsCommandLine(const QString& line) { return line.startsWith(QLatin1String("< ")); }
bool IsReplyLine(const QString& line) { return line.startsWith(QLatin1String("> ")); }

// "> 226 Done" -> 226; 0 when the line is no reply with a code.
int ReplyCode(const QString& line) {
    // Example: "> 226 Done" has digits at positions 2 to 4 and gives 226. "> 2x6" or any line
    // shorter than five characters gives 0.
    if (line.size() < 5)
        return 0;
    for (int i = 2; i < 5; ++i)
        if (line.at(i) < QLatin1Char('0') || line.at(i) > QLatin1Char('9'))
            return 0;
    return line.mid(2, 3).toInt();
}

// The last line of a reply: "NNN " or "NNN" alone.
bool IsFinalReplyLine(const QString& line) {
    // "> 226 Done" and "> 226" end a reply. "> 226-More" is a continuation line of a multi-line
    // reply.
    return ReplyCode(line) != 0 && (line.size() == 5 || line.at(5) == QLatin1Char(' '));
}

// "< retr a b" gives "RETR". Upper-casing lets the comparisons ignore how the command was written.
QString CommandVerb(const QString& command) {
    return command.mid(2).section(QLatin1Char(' '), 0, 0).toUpper();
}

} // namespace

// One call: what to send and where data goes, and what came of it.
struct FtpClient::Call {
    QString url;
    // NOCWD makes libcurl send the whole path in one command. SetCurDir and Dir switch to
    // SINGLECWD so that the folder itself is entered.
    long fileMethod = CURLFTPMETHOD_NOCWD;
    // No data transfer. Connect, SetCurDir, Quote and Disconnect use it.
    bool blnNoBody = false;
    bool blnListing = false;
    bool blnDownload = false;
    // Disconnect sets this, so the connection the call used is closed afterwards.
    bool blnForbidReuse = false;
    bool blnLogin = false; // a failure counts as one of the connection, not of a transfer
    // quote runs before the request. postquote runs only after the transfer succeeded, which
    // PutFileSafe relies on for its rename.
    QStringList quote;
    QStringList postquote;
    QString strPathShown; // the path named in a message about a missing file or folder
    // Set up the data side for a (new) attempt; false when the local side fails.
    std::function<bool()> prepare;
    // Returns false to stop the transfer, which Run reports as LocalWrite.
    std::function<bool(const char*, size_t)> sink;
    // libcurl's read callback. It returns the bytes read, 0 at the end, or CURL_READFUNC_ABORT.
    std::function<size_t(char*, size_t)> source;
    // -1 means the size is unknown and is not passed to libcurl.
    qint64 lngUploadSize = -1;
    // Bytes already stored locally. The download starts after them, and the size checks and
    // Progress add them to what arrives.
    qint64 lngResumeFrom = 0;
    // The file a download asks the size of first (SIZE), so that a server sending more than it
    // announced is caught; "" for none.
    QString strSizePath;

    // Filled by Run.
    Limit limit = Limit::None;
    // Counts this attempt only, without lngResumeFrom. Run resets it before every attempt.
    qint64 lngReceived = 0;
    qint64 lngLines = 0;
    CURLcode result = CURLE_OK;
};

namespace {

// A call's data side that collects what arrives in into (emptied before every attempt).
void CollectInto(std::function<bool()>& prepare, std::function<bool(const char*, size_t)>& sink, QByteArray& into) {
    // into is captured by reference, so the buffer must outlive Run, as the locals of Dir and
    // GetString do.
    prepare = [&into] {
        into.clear();
        return true;
    };
    sink = [&into](const char* data, size_t size) {
        into.append(data, qsizetype(size));
        return true;
    };
}

} // namespace

// The share keeps TLS sessions across this client's transfers. A FTPMaxDownloadMB of 0 or less
// falls back to 1024, and 1024 MB give 1073741824 bytes.
FtpClient::FtpClient(QObject* parent) : QObject(parent) {
    m_share = curl_share_init();
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    blnAllowPlain = GetSettingBool(kSection, QStringLiteral("FTPAllowUnencrypted"), true);
    const qint64 mb = GetSettingLong(kSection, QStringLiteral("FTPMaxDownloadMB"), 1024);
    lngMaxDownloadBytes = (mb > 0 ? mb : 1024) * 1024 * 1024;
}

// A running transfer is aborted first. The multi handle with its connections goes next, and the
// share last.
FtpClient::~FtpClient() {
    if (m_current)
        m_current->Abort();
    m_multi.reset();
    curl_share_cleanup(m_share);
}

// Example: "< PASS abc" becomes "< PASS ***". The length is kept, but nothing of the content.
QString FtpClient::MaskLogLine(const QString& line) {
    static const QString prefix = QStringLiteral("< PASS ");
    if (!line.startsWith(prefix))
        return line;
    return prefix + QString(line.size() - prefix.size(), QLatin1Char('*'));
}

// Every log line goes through the mask, both in the kept list and in the LogLine signal.
void FtpClient::AddLog(const QString& line) {
    const QString text = MaskLogLine(line);
    m_log << text;
    Q_EMIT LogLine(text);
}

// A command sets m_lastCommand and clears the pending reply. The first reply line with a code is
// kept until a final line arrives. That final line then sets m_lastFinalReply to the first line,
// so a multi-line reply is reported by its opening line.
void FtpClient::OnProtocolLine(const QString& line) {
    if (IsCommandLine(line)) {
        const QString verb = CommandVerb(line);
        // Every USER starts a login. A refused AUTH with the session still plain is logged once
        // here, and the flag is cleared for the next login.
        if (verb == QLatin1String("USER")) {
            if (m_authRefused && !m_tls)
                AddLog(QStringLiteral("* Der Server lehnt die Verschlüsselung ab; die Verbindung läuft unverschlüsselt weiter."));
            m_authRefused = false;
        }
        // The clean-up after a failure says nothing about the failure itself.
        if (verb != QLatin1String("QUIT") && verb != QLatin1String("ABOR")) {
            m_lastCommand = verb;
            m_lastReply.clear();
        } else {
            // "-" marks the replies to QUIT and ABOR as ones not to record.
            m_lastCommand = QStringLiteral("-");
        }
    } else if (IsReplyLine(line)) {
        const int code = ReplyCode(line);
        // Run clears m_lastCommand before each attempt, so a 220 before any command is the
        // server's greeting.
        if (code == 220 && m_lastCommand.isEmpty()) {
            // A greeting: a new login starts, encrypted only when it says so again.
            m_tls = false;
            m_authRefused = false;
        }
        if (m_lastCommand != QLatin1String("-") && m_lastReply.isEmpty() && code != 0)
            m_lastReply = line.mid(2);
        // The first 150 reply containing "(N bytes)" sets the announced size, unless the SIZE
        // answer set it earlier. Example: "> 150 Opening data connection (1234 bytes)" gives 1234.
        if (code == 150 && m_lngAnnounced < 0) {
            static const QRegularExpression bytes(QStringLiteral("\\((\\d+) bytes\\)"));
            const QRegularExpressionMatch match = bytes.match(line);
            if (match.hasMatch())
                m_lngAnnounced = match.captured(1).toLongLong();
        }
        if (code != 0 && IsFinalReplyLine(line) && m_lastCommand != QLatin1String("-")) {
            m_lastFinalReply = m_lastReply.isEmpty() ? line.mid(2) : m_lastReply;
            m_lastFinalReplyCommand = m_lastCommand;
            // Example: "> 213 4096" gives mid(6) "4096", which becomes the announced size.
            if (code == 213 && m_lastCommand == QLatin1String("SIZE")) {
                bool ok = false;
                const qint64 size = line.mid(6).trimmed().toLongLong(&ok);
                if (ok && size >= 0)
                    m_lngAnnounced = size;
            }
            // The session runs over TLS once the server accepted AUTH (234, or 334 for AUTH SSL).
            if (m_lastCommand == QLatin1String("AUTH")) {
                // Any other final reply to AUTH marks a refusal, which the next USER reports.
                if (code == 234 || code == 334)
                    m_tls = true;
                else
                    m_authRefused = true;
            }
            m_lastReply.clear();
        }
    }
    AddLog(line);
}

// Only records the failure. Run and the callers add the text to the log.
void FtpClient::Fail(FtpErrorKind kind, const QString& text) {
    m_errorKind = kind;
    strLastError = text;
}

// Relative paths join the login folder, not CurDir. An absolute path, or an unknown or
// non-absolute login folder, leaves the path as given. Example: login folder "/home/u" and "a.txt"
// give "/home/u/a.txt", and "" gives "/home/u".
QString FtpClient::Absolute(const QString& path) const {
    if (path.startsWith(QLatin1Char('/')) || m_entryPath.isEmpty() || !m_entryPath.startsWith(QLatin1Char('/')))
        return path;
    if (path.isEmpty())
        return m_entryPath;
    return m_entryPath.endsWith(QLatin1Char('/')) ? m_entryPath + path : m_entryPath + QLatin1Char('/') + path;
}

// Turns an absolute path inside the login folder into one relative to it. A path outside it, the
// folder itself, or a relative path is returned unchanged. Example: login folder "/home/u" and
// "/home/u/x/../f" clean to "/home/u/f" and give "f".
QString FtpClient::AddressPath(const QString& path) const {
    if (!path.startsWith(QLatin1Char('/')) || !m_entryPath.startsWith(QLatin1Char('/')))
        return path;
    const QString clean = QDir::cleanPath(path);
    QString home = QDir::cleanPath(m_entryPath);
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    if (!clean.startsWith(home) || clean.size() == home.size())
        return path;
    return clean.mid(home.size());
}

QString FtpClient::UrlFor(const QString& path, bool blnFolder) const {
    QString host = strServer;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString url = QStringLiteral("ftp://%1:%2/").arg(host).arg(intPort > 0 ? intPort : 21);
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QString rest = absolute ? path.mid(1) : path;
    if (blnFolder)
        while (rest.endsWith(QLatin1Char('/')))
            rest.chop(1);
    QStringList parts;
    for (const QString& segment : rest.split(QLatin1Char('/')))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    QString encoded = rest.isEmpty() ? QString() : parts.join(QLatin1Char('/'));
    // RFC 1738: a path starts in the login folder; an encoded slash makes it absolute.
    if (absolute)
        encoded.prepend(QStringLiteral("%2F"));
    if (blnFolder && !rest.isEmpty())
        encoded += QLatin1Char('/');
    return url + encoded;
}

// Makes at most two attempts, the second only after switching to active mode. Each attempt builds
// a new easy handle on the shared multi handle and resets what the log parsing tracks. It then
// runs a nested event loop until Finished.
bool FtpClient::Run(Call& call) {
    strLastError.clear();
    m_errorKind = FtpErrorKind::None;
    m_trustProblem = CurlTrustProblem();
    // A cancel stays in force until Connect clears it, so every call in between fails at once.
    if (m_cancel) {
        Fail(FtpErrorKind::Cancelled, QStringLiteral("Die Übertragung wurde abgebrochen."));
        return false;
    }
    if (intPort <= 0)
        intPort = 21;
    if (!m_multi)
        m_multi = std::make_unique<clsCurlMulti>();

    for (int attempt = 0; attempt < 2; ++attempt) {
        call.limit = Limit::None;
        call.lngReceived = 0;
        call.lngLines = 0;
        m_lngAnnounced = -1;
        m_lastCommand.clear();
        m_lastReply.clear();
        m_lastFinalReply.clear();
        m_lastFinalReplyCommand.clear();
        // A failing prepare ends the call without a message from Run, because the callers' prepare
        // functions set and log their own.
        if (call.prepare && !call.prepare())
            return false;

        clsCurlTransfer transfer(m_multi.get());
        CURL* easy = transfer.Handle();
        const QByteArray url = call.url.toUtf8();
        const QByteArray user = strUser.toUtf8();
        const QByteArray password = strPassword.toUtf8();
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
        // Servers want every data connection to resume the control connection's TLS session. A
        // TLS 1.3 session handed on by a data connection that closed before its tickets came
        // (an empty file) cannot be resumed, and the next transfer is refused ("522 session
        // reuse required"); TLS 1.2 resumes the one session throughout.
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
        // Without a user name, no credentials are set and libcurl logs in anonymously.
        if (!strUser.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
        }
        // TRY goes on unencrypted when the server refuses AUTH. ALL turns that refusal into
        // CURLE_USE_SSL_FAILED, reported below as TlsRefused.
        curl_easy_setopt(easy, CURLOPT_USE_SSL, long(blnAllowPlain ? CURLUSESSL_TRY : CURLUSESSL_ALL));
        curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        // Ignores the address in the passive reply and connects to the control connection's host
        // instead.
        curl_easy_setopt(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, call.fileMethod);
        // Each time-out is at least one second. With LOW_SPEED_LIMIT at 1, less than one byte per
        // second for intLowSpeedSeconds aborts the transfer with the "too slow" time-out handled
        // below.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(qMax(1, intTimeout)));
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, intTimeout)));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(qMax(1, intLowSpeedSeconds)));
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        // "-" lets libcurl choose the local address for the data connection once active mode was
        // chosen.
        if (m_active)
            curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
        if (call.blnForbidReuse)
            curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        if (call.blnNoBody)
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        // Transfer 1 selects ASCII mode. Connect sets it to 1 after a successful login. Listings
        // keep libcurl's own mode.
        if (call.blnDownload && !call.blnListing) {
            curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, Transfer == 1 ? 1L : 0L);
            // libcurl stops reading at the announced size and then waits for the server's final
            // reply, which a server still sending never gives: the data is read to its end
            // here, and the announced size (SIZE, or the "(N bytes)" of the 150 reply) checked
            // against what arrives.
            if (Transfer != 1 && !call.strSizePath.isEmpty()) {
                curl_easy_setopt(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
            }
            // libcurl also refuses a file announced as larger than this limit, with
            // CURLE_FILESIZE_EXCEEDED.
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(lngMaxDownloadBytes));
            if (call.lngResumeFrom > 0)
                curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t(call.lngResumeFrom));
        }
        if (call.source) {
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, Transfer == 1 ? 1L : 0L);
            if (call.lngUploadSize >= 0)
                curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(call.lngUploadSize));
        }
        // Every list built here is freed after the loop returns, including when the client was
        // deleted during the call.
        struct curl_slist* quote = nullptr;
        struct curl_slist* postquote = nullptr;
        for (const QString& c : std::as_const(call.quote))
            quote = curl_slist_append(quote, c.toUtf8().constData());
        for (const QString& c : std::as_const(call.postquote))
            postquote = curl_slist_append(postquote, c.toUtf8().constData());
        struct curl_slist* prequote = nullptr;
        // Same condition as the IGNORE_CONTENT_LENGTH above, so the SIZE answer provides the size
        // onData checks.
        if (call.blnDownload && !call.blnListing && Transfer != 1 && !call.strSizePath.isEmpty()) {
            // "*": a server without SIZE does not end the download.
            prequote = curl_slist_append(prequote, ("*SIZE " + call.strSizePath).toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PREQUOTE, prequote);
        }
        if (quote)
            curl_easy_setopt(easy, CURLOPT_QUOTE, quote);
        if (postquote)
            curl_easy_setopt(easy, CURLOPT_POSTQUOTE, postquote);
        // The returned state records any certificate problem, which is read below after a failure.
        const std::shared_ptr<CurlTrustState> trustState = ApplyCurlTrust(easy, strServer, intPort, trust);

        // Called for each received block; returning false aborts the transfer, with call.limit
        // naming why. Listings are counted in bytes and newlines against the listing limits.
        // Downloads are checked against the announced size (from SIZE or the 150 reply, else the
        // length libcurl knows) and against the download limit. Example: resume from 100,
        // announced 1000, 901 bytes received give 1001 > 1000, and the transfer stops.
        transfer.onData = [this, &call, &transfer](const char* data, size_t size) {
            call.lngReceived += qint64(size);
            if (call.blnListing) {
                for (size_t i = 0; i < size; ++i)
                    if (data[i] == '\n')
                        ++call.lngLines;
                if (call.lngReceived > lngMaxListingBytes || call.lngLines > intMaxListingEntries) {
                    call.limit = Limit::Listing;
                    return false;
                }
            } else {
                curl_off_t announced = m_lngAnnounced;
                if (announced < 0)
                    curl_easy_getinfo(transfer.Handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
                // Line ends may change in ASCII mode; then the announced size says little.
                if (announced >= 0 && Transfer != 1 && call.lngReceived + call.lngResumeFrom > qint64(announced)) {
                    call.limit = Limit::Announced;
                    return false;
                }
                if (call.lngReceived > lngMaxDownloadBytes) {
                    call.limit = Limit::MaxDownload;
                    return false;
                }
            }
            if (call.sink && !call.sink(data, size)) {
                call.limit = Limit::LocalWrite;
                return false;
            }
            return true;
        };
        if (call.source)
            transfer.onRead = call.source;
        QElapsedTimer progressClock;
        progressClock.start();
        qint64 lastShown = -1;
        // Emits at most every 100 ms, and only when the count moved. The first report with a count
        // or a total goes out at once. Download totals include the resumed part. Without a total
        // from libcurl, the announced size or the upload size is used.
        transfer.onProgress = [this, &call, &progressClock, &lastShown](curl_off_t dltotal, curl_off_t dlnow,
                                                                       curl_off_t ultotal, curl_off_t ulnow) {
            const bool up = bool(call.source);
            if (!up && !call.blnDownload)
                return;
            qint64 done = up ? qint64(ulnow) : qint64(dlnow) + call.lngResumeFrom;
            qint64 total = up ? qint64(ultotal) : (dltotal > 0 ? qint64(dltotal) + call.lngResumeFrom : 0);
            if (!up && total <= 0 && m_lngAnnounced > 0)
                total = m_lngAnnounced;
            if (up && total <= 0)
                total = qMax<qint64>(0, call.lngUploadSize);
            if ((done == 0 && total == 0) || done == lastShown || (lastShown >= 0 && progressClock.elapsed() < 100))
                return;
            lastShown = done;
            progressClock.restart();
            Q_EMIT Progress(done, total);
        };
        connect(&transfer, &clsCurlTransfer::LogLine, this, &FtpClient::OnProtocolLine);
        QEventLoop loop;
        // User input waits until the call returns.
        connect(&transfer, &clsCurlTransfer::Finished, &loop, &QEventLoop::quit);
        bool started = transfer.Start();
        if (started) {
            // The QPointer shows whether this client still exists after its own nested event loop.
            const QPointer<FtpClient> self(this);
            m_current = &transfer;
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            if (!self) {
                // The client was deleted while its call ran (a window closed); nothing of it is
                // left to report to.
                curl_slist_free_all(quote);
                curl_slist_free_all(postquote);
                curl_slist_free_all(prequote);
                return false;
            }
            m_current = nullptr;
        }
        curl_slist_free_all(quote);
        curl_slist_free_all(postquote);
        curl_slist_free_all(prequote);
        const CURLcode code = started ? transfer.Result() : CURLE_FAILED_INIT;
        call.result = code;
        if (code == CURLE_OK) {
            // The login folder is read after the first successful call, or after any login. CurDir
            // starts there.
            if (call.blnLogin || !blnConnected) {
                char* entry = nullptr;
                if (curl_easy_getinfo(easy, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
                    m_entryPath = QString::fromUtf8(entry);
                if (m_curDir.isEmpty())
                    m_curDir = m_entryPath;
            }
            blnConnected = true;
            // The last count always arrives, however soon after the one before.
            if (call.source)
                Q_EMIT Progress(qMax<qint64>(0, call.lngUploadSize), qMax<qint64>(0, call.lngUploadSize));
            else if (call.blnDownload && !call.blnListing)
                Q_EMIT Progress(call.lngReceived + call.lngResumeFrom, call.lngReceived + call.lngResumeFrom);
            return true;
        }
        NoteCurlTrustResult(*trustState, code);
        const QString curlText = transfer.ErrorText();
        if (curlText.size())
            AddLog(QStringLiteral("* ") + Shortened(curlText));

        // A server without passive mode gets the data connection from our side.
        if (!m_active && !m_cancel && (code == CURLE_FTP_WEIRD_PASV_REPLY || code == CURLE_FTP_WEIRD_227_FORMAT ||
                                       code == CURLE_FTP_CANT_GET_HOST)) {
            m_active = true;
            AddLog(QStringLiteral("* Der Server bietet keinen passiven Modus an; die Datenverbindung wird im aktiven Modus aufgebaut."));
            continue;
        }

        // "530 Login incorrect." gives 530. Without a final reply the value is 0.
        const int finalCode = m_lastFinalReply.left(3).toInt();
        const QString serverText = InParentheses(m_lastFinalReply);
        const QString server = intPort == 21 ? strServer : QStringLiteral("%1:%2").arg(strServer).arg(intPort);
        const QString verb = m_lastFinalReplyCommand;
        // During a login that never succeeded, time-outs and bad replies mean an unreachable
        // server. Once logged in, the same codes count as a lost connection.
        const bool loggedIn = blnConnected || !call.blnLogin;
        bool lost = false;
        // The branches are checked in order. Stops from our own side come first, because an abort
        // from onData reaches libcurl as a failed write, not as the real reason.
        if (m_cancel || (transfer.Aborted() && call.limit == Limit::None)) {
            Fail(FtpErrorKind::Cancelled, QStringLiteral("Die Übertragung wurde abgebrochen."));
            lost = true;
        } else if (call.limit == Limit::Listing) {
            Fail(FtpErrorKind::Limit, QStringLiteral("Die Übertragung wurde abgebrochen: die Liste des Ordners ist größer als 10 MB oder hat mehr als 100.000 Einträge."));
        } else if (call.limit == Limit::Announced) {
            Fail(FtpErrorKind::Limit, QStringLiteral("Die Übertragung wurde abgebrochen: die Datei ist größer als vom Server angekündigt."));
        } else if (call.limit == Limit::MaxDownload || code == CURLE_FILESIZE_EXCEEDED) {
            Fail(FtpErrorKind::Limit, QStringLiteral("Die Übertragung wurde abgebrochen: die Datei ist größer als %1 MB (Einstellung FTPMaxDownloadMB).")
                                          .arg(lngMaxDownloadBytes / (1024 * 1024)));
        } else if (call.limit == Limit::LocalWrite) {
            Fail(FtpErrorKind::Other, QStringLiteral("Die Datei kann nicht geschrieben werden."));
        } else if (code == CURLE_OPERATION_TIMEDOUT && curlText.contains(QLatin1String("too slow"), Qt::CaseInsensitive)) {
            Fail(FtpErrorKind::Limit, QStringLiteral("Die Übertragung wurde abgebrochen: seit %1 Sekunden kommen keine Daten mehr an.")
                                          .arg(intLowSpeedSeconds));
            lost = true;
        } else if (trustState->problem.blnPresent) {
            m_trustProblem = trustState->problem;
            Fail(FtpErrorKind::Certificate, CurlTrustMessage(m_trustProblem));
            lost = true;
        } else if (code == CURLE_USE_SSL_FAILED) {
            Fail(FtpErrorKind::TlsRefused, QStringLiteral("Der Server lehnt die Verschlüsselung ab, und unverschlüsselte FTP-Verbindungen sind in den Optionen nicht erlaubt.") + serverText);
            lost = true;
        } else if (code == CURLE_LOGIN_DENIED || (finalCode == 530 && (verb == QLatin1String("USER") || verb == QLatin1String("PASS")))) {
            Fail(FtpErrorKind::Login, QStringLiteral("Anmeldung fehlgeschlagen: Der Server hat Benutzername oder Kennwort abgelehnt.") + serverText);
            lost = true;
        } else if (finalCode == 452 || finalCode == 552) {
            Fail(FtpErrorKind::RemoteDiskFull, QStringLiteral("Auf dem Server ist kein Platz mehr frei.") + serverText);
        } else if (finalCode == 550 && (verb == QLatin1String("CWD") || verb == QLatin1String("RETR") || verb == QLatin1String("SIZE") ||
                                        verb == QLatin1String("DELE") || verb == QLatin1String("RMD") || verb == QLatin1String("RNFR") ||
                                        verb == QLatin1String("LIST") || verb == QLatin1String("NLST"))) {
            // A 550 on these commands means a missing file or folder, named by strPathShown. A 550
            // on others, such as STOR or MKD, falls through to the general refusal.
            Fail(FtpErrorKind::RemoteMissing, QStringLiteral("Den Ordner oder die Datei gibt es auf dem Server nicht: %1").arg(call.strPathShown) + serverText);
        } else if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT || code == CURLE_SSL_CONNECT_ERROR ||
                   (!loggedIn && (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_WEIRD_SERVER_REPLY ||
                                  code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING))) {
            Fail(FtpErrorKind::Connection, QStringLiteral("Der Server %1 ist nicht erreichbar. ").arg(server) + ConnectReason(code, intTimeout) +
                                               InParentheses(curlText));
            lost = true;
        } else if (finalCode >= 400 && finalCode != 421 && finalCode != 426 && (verb == QLatin1String("STOR") || verb == QLatin1String("RETR") ||
                                                                             verb == QLatin1String("APPE") || verb == QLatin1String("LIST"))) {
            // The server answered the transfer with a refusal of its own (451 and the like); the
            // connection is still there.
            Fail(FtpErrorKind::Other, QStringLiteral("Der Server hat den Auftrag abgelehnt.") + serverText);
        } else if (code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_PARTIAL_FILE || code == CURLE_GOT_NOTHING ||
                   code == CURLE_OPERATION_TIMEDOUT || code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_FTP_ACCEPT_FAILED ||
                   code == CURLE_FTP_ACCEPT_TIMEOUT || code == CURLE_SSL_CONNECT_ERROR ||
                   (code == CURLE_UPLOAD_FAILED && finalCode < 400) || (code == CURLE_QUOTE_ERROR && finalCode == 0) ||
                   (code == CURLE_FTP_COULDNT_RETR_FILE && finalCode < 400)) {
            // The reason is libcurl's, not the server's last positive reply ("150 Opening …").
            const QString reason = finalCode >= 400 ? m_lastFinalReply : curlText;
            Fail(FtpErrorKind::ConnectionLost, QStringLiteral("Die Verbindung zum Server ist während der Übertragung abgebrochen.") +
                                                   InParentheses(reason));
            lost = true;
        } else if (finalCode >= 400) {
            Fail(FtpErrorKind::Other, QStringLiteral("Der Server hat den Auftrag abgelehnt.") + serverText);
        } else {
            Fail(FtpErrorKind::Other, QStringLiteral("Beim Übertragen ist ein Fehler aufgetreten.") + InParentheses(curlText));
        }
        AddLog(strLastError);
        // Only failures marked lost end the session and raise Closed. A refusal keeps
        // blnConnected.
        if (lost && blnConnected) {
            blnConnected = false;
            Q_EMIT Closed();
        }
        return false;
    }
    return false;
}

// Clears a cancel and drops earlier connections and all session state. It then logs in with a call
// without body on the login folder. Transfer becomes 1 only after that call succeeded.
bool FtpClient::Connect() {
    m_cancel = false;
    if (m_current)
        m_current->Abort();
    // A new login: connections of an earlier session go.
    m_multi.reset();
    blnConnected = false;
    m_tls = false;
    m_active = false;
    m_entryPath.clear();
    m_curDir.clear();
    if (intPort <= 0)
        intPort = 21;
    AddLog(QStringLiteral("Verbindung aufnehmen mit %1:%2").arg(strServer).arg(intPort));
    Call call;
    call.url = UrlFor(QString(), true);
    call.blnNoBody = true;
    call.blnLogin = true;
    if (!Run(call))
        return false;
    Transfer = 1;
    return true;
}

// The saved error and kind are restored, so the caller sees the failure that led here, not one
// from the QUIT call. After a cancel no QUIT is sent. If the client is deleted during the call,
// nothing more is touched.
void FtpClient::Disconnect() {
    if (m_multi && blnConnected && !m_cancel) {
        // The last call closes the connection it used, with QUIT.
        Call call;
        call.url = UrlFor(QString(), true);
        call.blnNoBody = true;
        call.blnForbidReuse = true;
        const QString error = strLastError;
        const FtpErrorKind kind = m_errorKind;
        const QPointer<FtpClient> self(this);
        Run(call);
        if (!self)
            return;
        strLastError = error;
        m_errorKind = kind;
    }
    m_multi.reset();
    if (blnConnected) {
        blnConnected = false;
        Q_EMIT Closed();
    }
}

// Aborts the running transfer, whose Run then reports Cancelled. Closed is raised here at once, so
// that Run raises no second one.
void FtpClient::Cancel() {
    m_cancel = true;
    if (m_current)
        m_current->Abort();
    if (blnConnected) {
        blnConnected = false;
        Q_EMIT Closed();
    }
}

QString FtpClient::CurDir() { return m_curDir; }

// Relative names join CurDir, or the login folder before any change. Absolute results are cleaned,
// so "a/../b" from "/home" gives "/home/b". CurDir changes only when the CWD succeeded.
void FtpClient::SetCurDir(const QString& D) {
    QString target = D;
    if (!target.startsWith(QLatin1Char('/'))) {
        const QString base = m_curDir.isEmpty() ? m_entryPath : m_curDir;
        if (base.startsWith(QLatin1Char('/')))
            target = base + QLatin1Char('/') + target;
    }
    if (target.startsWith(QLatin1Char('/')))
        target = QDir::cleanPath(target);
    Call call;
    call.url = UrlFor(target, true);
    call.fileMethod = CURLFTPMETHOD_SINGLECWD;
    call.blnNoBody = true;
    call.strPathShown = target;
    if (Run(call))
        m_curDir = target;
}

// All the commands run before the request for the login folder. The first one refused fails the
// call, and strPathShown names the path in a 550 message.
bool FtpClient::Quote(const QStringList& commands, const QString& strPath) {
    Call call;
    call.url = UrlFor(QString(), true);
    call.blnNoBody = true;
    call.quote = commands;
    call.strPathShown = strPath;
    return Run(call);
}

bool FtpClient::MkDir(const QString& D) { return Quote({QStringLiteral("MKD ") + Absolute(D)}, D); }

bool FtpClient::RmDir(const QString& D) { return Quote({QStringLiteral("RMD ") + Absolute(D)}, D); }

bool FtpClient::Rename(const QString& f1, const QString& f2) {
    return Quote({QStringLiteral("RNFR ") + Absolute(f1), QStringLiteral("RNTO ") + Absolute(f2)}, f1);
}

bool FtpClient::Delete(const QString& file) { return Quote({QStringLiteral("DELE ") + Absolute(file)}, file); }

// rights is written in decimal as given, so 644 sends "SITE CHMOD 644 …".
bool FtpClient::ChMod(const QString& file, int rights) {
    return Quote({QStringLiteral("SITE CHMOD %1 %2").arg(rights).arg(Absolute(file))}, file);
}

// Lists CurDir. A failure also gives "", as an empty folder does, and only strLastError tells the
// two apart.
QString FtpClient::Dir() {
    QByteArray listing;
    Call call;
    call.url = UrlFor(m_curDir, true);
    call.fileMethod = CURLFTPMETHOD_SINGLECWD;
    call.blnDownload = true;
    call.blnListing = true;
    call.strPathShown = m_curDir;
    CollectInto(call.prepare, call.sink, listing);
    if (!Run(call))
        return QString();
    return QString::fromUtf8(listing);
}

// The content is decoded as UTF-8. A failure gives "", like an empty file.
QString FtpClient::GetString(const QString& file) {
    QByteArray content;
    Call call;
    call.url = UrlFor(file, false);
    call.blnDownload = true;
    call.strPathShown = file;
    call.strSizePath = Absolute(file);
    CollectInto(call.prepare, call.sink, content);
    if (!Run(call))
        return QString();
    return QString::fromUtf8(content);
}

bool FtpClient::GetFile(const QString& file, const QString& localfile) {
    QFile out(localfile);
    Call call;
    call.url = UrlFor(file, false);
    call.blnDownload = true;
    call.strPathShown = file;
    call.strSizePath = Absolute(file);
    // Runs before each attempt. It closes, removes and recreates the file, so a retry in active
    // mode starts empty.
    call.prepare = [this, &out, &localfile] {
        out.close();
        QFile::remove(localfile);
        if (!out.open(QIODevice::WriteOnly)) {
            Fail(FtpErrorKind::Other, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(localfile));
            AddLog(strLastError);
            return false;
        }
        return true;
    };
    // A short write stops the transfer as LocalWrite. After any failure the local file is removed.
    call.sink = [&out](const char* data, size_t size) { return out.write(data, qint64(size)) == qint64(size); };
    bool ok = Run(call);
    if (ok && !out.flush()) {
        Fail(FtpErrorKind::Other, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(localfile));
        AddLog(strLastError);
        ok = false;
    }
    out.close();
    if (!ok)
        QFile::remove(localfile);
    return ok;
}

bool FtpClient::ReGetFile(const QString& file, const QString& localfile) {
    QFile out(localfile);
    Call call;
    call.url = UrlFor(file, false);
    call.blnDownload = true;
    call.strPathShown = file;
    call.strSizePath = Absolute(file);
    // Opens for appending and makes the current size the resume offset at every attempt. A failed
    // resume keeps what was already there.
    call.prepare = [this, &out, &localfile, &call] {
        out.close();
        if (!out.open(QIODevice::Append)) {
            Fail(FtpErrorKind::Other, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(localfile));
            AddLog(strLastError);
            return false;
        }
        call.lngResumeFrom = out.size();
        return true;
    };
    call.sink = [&out](const char* data, size_t size) { return out.write(data, qint64(size)) == qint64(size); };
    bool ok = Run(call);
    if (!out.flush())
        ok = false;
    out.close();
    return ok;
}

bool FtpClient::PutFile(const QString& localfile, const QString& file) {
    QFile in(localfile);
    Call call;
    call.url = UrlFor(file, false);
    call.strPathShown = file;
    // The size taken when the file is opened is passed to libcurl. A read error aborts the upload.
    call.prepare = [this, &in, &localfile, &call] {
        in.close();
        if (!in.open(QIODevice::ReadOnly)) {
            Fail(FtpErrorKind::Other, QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(localfile));
            AddLog(strLastError);
            return false;
        }
        call.lngUploadSize = in.size();
        return true;
    };
    call.source = [&in](char* buffer, size_t size) -> size_t {
        const qint64 n = in.read(buffer, qint64(size));
        return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
    };
    return Run(call);
}

// The name always becomes the given one plus ".upload.tmp", e.g. "dir/f.txt" gives
// "dir/f.txt.upload.tmp". Without a slash, lastIndexOf gives -1 and left(0) is empty.
QString FtpClient::UploadTempName(const QString& file) {
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    return file.left(slash + 1) + file.mid(slash + 1) + QStringLiteral(".upload.tmp");
}

// Uploads under the temporary name, and the post-quote commands rename that file over the target.
// If the rename is refused, the target is deleted and the rename tried again. On any other failure
// the temporary file is deleted, with one more try, if a STOR was sent. The first error is then
// restored.
bool FtpClient::PutFileSafe(const QString& localfile, const QString& file) {
    const QString temp = UploadTempName(file);
    QFile in(localfile);
    Call call;
    call.url = UrlFor(temp, false);
    call.strPathShown = temp;
    // The server renames the complete file over the target only after it has taken it all.
    call.postquote = {QStringLiteral("RNFR ") + Absolute(temp), QStringLiteral("RNTO ") + Absolute(file)};
    call.prepare = [this, &in, &localfile, &call] {
        in.close();
        if (!in.open(QIODevice::ReadOnly)) {
            Fail(FtpErrorKind::Other, QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(localfile));
            AddLog(strLastError);
            return false;
        }
        call.lngUploadSize = in.size();
        return true;
    };
    call.source = [&in](char* buffer, size_t size) -> size_t {
        const qint64 n = in.read(buffer, qint64(size));
        return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
    };
    const QPointer<FtpClient> self(this);
    // Log lines from here on show whether this call sent a STOR.
    const qsizetype logStart = m_log.size();
    if (Run(call))
        return true;
    if (!self)
        return false;
    if (call.result == CURLE_QUOTE_ERROR && m_lastFinalReplyCommand == QLatin1String("RNTO") && !m_cancel) {
        // Some servers refuse to rename over an existing file: the target goes first.
        if (Delete(file)) {
            if (Rename(temp, file))
                return true;
            if (!self)
                return false;
            strLastError += QStringLiteral(" Die Datei konnte nicht umbenannt werden; sie liegt auf dem Server als %1.").arg(Absolute(temp));
            AddLog(strLastError);
            return false;
        }
        if (!self)
            return false;
    }
    const QString error = strLastError;
    const FtpErrorKind kind = m_errorKind;
    const CurlTrustProblem problem = m_trustProblem;
    bool stored = false;
    for (qsizetype i = logStart; i < m_log.size() && !stored; ++i)
        stored = m_log.at(i).startsWith(QLatin1String("< STOR "));
    // On the same connection while it works, else on a new one; a file that is not there is gone.
    bool removed = !stored;
    for (int attempt = 0; attempt < 2 && !removed && !m_cancel; ++attempt) {
        // A 550 reply to DELE counts as removed, since the file is not there.
        removed = Delete(temp) || m_errorKind == FtpErrorKind::RemoteMissing;
        if (!self)
            return false;
    }
    strLastError = error;
    m_errorKind = kind;
    m_trustProblem = problem;
    if (!removed) {
        strLastError += QStringLiteral(" Die unvollständige Datei %1 liegt noch auf dem Server.").arg(Absolute(temp));
        AddLog(strLastError);
    }
    return false;
}

namespace {
// Creates the folder when it is missing, so callers can open files in it directly.
QString dataFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}
} // namespace

QString FtpLocalCopyPath() { return QDir(dataFolder()).absoluteFilePath(QStringLiteral("ftpfile.tmp")); }

QString FtpBackupCopyPath() { return FtpLocalCopyPath() + QStringLiteral(".bak"); }

QString FtpPartialCopyPath() { return FtpLocalCopyPath() + QStringLiteral(".part"); }

// Installs the downloaded ".part" as the local copy, after copying any previous copy to ".bak". It
// fails without a ".part" file, or when the backup cannot be made, and then the old copy stays
// untouched.
bool FtpInstallLocalCopy() {
    const QString copy = FtpLocalCopyPath();
    const QString backup = FtpBackupCopyPath();
    const QString part = FtpPartialCopyPath();
    if (!QFile::exists(part))
        return false;
    if (QFile::exists(copy)) {
        QFile::remove(backup);
        if (!QFile::copy(copy, backup))
            return false;
    }
    // rename(2) replaces the old copy in one step.
    return std::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy).constData()) == 0;
}

std::optional<FtpAddress> ParseFtpAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    FtpAddress a;
    a.strServer = url.host();
    a.intPort = url.port(21);
    a.strUser = url.userName(QUrl::FullyDecoded);
    a.blnHasPassword = !url.password().isEmpty();
    // RFC 1738: the segments are taken one by one from the login folder; a first segment that
    // is an encoded "/" starts at the root.
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (!encoded.startsWith(QLatin1Char('/')) || encoded.size() < 2 || encoded.endsWith(QLatin1Char('/')) || a.intPort <= 0)
        return std::nullopt;
    QStringList segments;
    for (const QString& segment : encoded.mid(1).split(QLatin1Char('/')))
        segments << QUrl::fromPercentEncoding(segment.toUtf8());
    QString path = segments.join(QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/'))) {
        // "%2F%2Fsrv" or "%2F/srv" still mean /srv.
        while (path.startsWith(QStringLiteral("//")))
            path.remove(0, 1);
    }
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return std::nullopt;
    a.strRemoteFile = path;
    return a;
}

QString FtpAddressText(const QString& strServer, int intPort, const QString& strRemoteFile) {
    QString text = QStringLiteral("ftp://") + strServer;
    if (intPort != 21 && intPort != 0)
        text += QStringLiteral(":%1").arg(intPort);
    text += QLatin1Char('/');
    QString rest = strRemoteFile;
    if (rest.startsWith(QLatin1Char('/'))) {
        text += QStringLiteral("%2F");
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
    }
    // Only what would change the meaning of the address is encoded; the rest stays readable.
    rest.replace(QLatin1Char('%'), QStringLiteral("%25"));
    rest.replace(QLatin1Char('#'), QStringLiteral("%23"));
    rest.replace(QLatin1Char('?'), QStringLiteral("%3F"));
    return text + rest;
}
