/*
 * Drives libcurl's multi socket interface from Qt's event loop. SocketCallback turns libcurl's
 * wishes into read and write QSocketNotifiers, and TimerCallback turns them into a single-shot
 * timer; both lead to Act, which calls curl_multi_socket_action and then CollectDone, and a 100 ms
 * kick timer also runs every transfer while any exist. clsCurlTransfer wraps one easy handle:
 * Start adds it to the multi, its static callbacks forward to onData, onRead and onProgress and
 * turn m_abort into libcurl's abort returns, and Done records the result and emits Finished once
 * per run. m_acting marks the time spent inside libcurl, so that Abort knows whether it may take
 * the handle out itself.
 */
#include "net/clsCurlMulti.h"

#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <mutex>

namespace {

void GlobalInit() {
    static std::once_flag once;
    // curl_global_init must run once before other libcurl use; call_once makes a single call even
    // when multis and transfers are made from several places.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// clsCurlMulti

clsCurlMulti::clsCurlMulti(QObject* parent) : QObject(parent) {
    GlobalInit();
    m_multi = curl_multi_init();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // CURL_SOCKET_TIMEOUT tells libcurl that the time it asked for has passed.
    connect(m_timer, &QTimer::timeout, this, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
    // libcurl 7.88 may switch an FTP transfer to its second phase (the data connection being
    // built) without asking to watch the new socket; a regular look at every transfer keeps it
    // from waiting for its time-out then.
    m_kick = new QTimer(this);
    m_kick->setInterval(100);
    connect(m_kick, &QTimer::timeout, this, &clsCurlMulti::Kick);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &clsCurlMulti::SocketCallback);
    // libcurl hands this pointer back as userp to the static callbacks below.
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &clsCurlMulti::TimerCallback);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
}

clsCurlMulti::~clsCurlMulti() {
    // A copy is iterated because removeAll changes m_transfers inside the loop.
    const auto running = m_transfers;
    for (clsCurlTransfer* transfer : running) {
        QPointer<clsCurlTransfer> guard(transfer);
        curl_multi_remove_handle(m_multi, transfer->m_easy);
        m_transfers.removeAll(transfer);
        // Each transfer still running gets its Finished with the aborted code, after it has left
        // the multi and the list.
        transfer->Done(CURLE_ABORTED_BY_CALLBACK);
    }
    m_transfers.clear();
    // The callbacks must not reach this object while libcurl closes its connections.
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, nullptr);
    for (auto it = m_watches.begin(); it != m_watches.end(); ++it) {
        delete it->read;
        delete it->write;
    }
    m_watches.clear();
    curl_multi_cleanup(m_multi);
}

bool clsCurlMulti::Add(clsCurlTransfer* transfer) {
    if (curl_multi_add_handle(m_multi, transfer->m_easy) != CURLM_OK)
        return false;
    m_transfers.append(transfer);
    // start restarts an active timer, so adding to a running multi keeps a single kick going.
    m_kick->start();
    return true;
}

void clsCurlMulti::Remove(clsCurlTransfer* transfer) {
    if (!m_transfers.contains(transfer))
        return;
    m_transfers.removeAll(transfer);
    curl_multi_remove_handle(m_multi, transfer->m_easy);
    if (m_transfers.isEmpty())
        m_kick->stop();
}

void clsCurlMulti::Kick() {
    // libcurl's multi functions must not be entered again from within its own call, so a kick that
    // arrives while one is under way is skipped.
    if (m_acting || m_transfers.isEmpty())
        return;
    // Callbacks during the call may delete this multi; CollectDone runs only when it survives.
    QPointer<clsCurlMulti> self(this);
    int running = 0;
    m_acting = true;
    // Runs every transfer and brings the watched sockets up to date.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    curl_multi_socket_all(m_multi, &running);
#pragma GCC diagnostic pop
    m_acting = false;
    if (self)
        CollectDone();
}

void clsCurlMulti::Act(curl_socket_t socket, int events) {
    QPointer<clsCurlMulti> self(this);
    int running = 0;
    m_acting = true;
    curl_multi_socket_action(m_multi, socket, events, &running);
    m_acting = false;
    if (self)
        CollectDone();
}

void clsCurlMulti::CollectDone() {
    // Take every finished transfer out first: a Finished handler may start new transfers,
    // delete its transfer or delete this object.
    QList<QPair<QPointer<clsCurlTransfer>, CURLcode>> done;
    int left = 0;
    // curl_multi_info_read yields queued messages until it returns null; only CURLMSG_DONE counts,
    // and a handle no longer in m_transfers is ignored.
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        for (clsCurlTransfer* transfer : std::as_const(m_transfers)) {
            if (transfer->m_easy == message->easy_handle) {
                done.append({QPointer<clsCurlTransfer>(transfer), message->data.result});
                break;
            }
        }
    }
    // All finished handles leave the multi before any Finished handler runs; the second loop skips
    // transfers that an earlier handler deleted.
    for (const auto& [transfer, code] : done) {
        if (!transfer)
            continue;
        Remove(transfer);
    }
    for (const auto& [transfer, code] : done) {
        if (transfer)
            transfer->Done(code);
    }
}

void clsCurlMulti::DropWatch(curl_socket_t socket) {
    auto it = m_watches.find(socket);
    if (it == m_watches.end())
        return;
    // The notifier may be the one whose signal is being delivered right now.
    for (QSocketNotifier* notifier : {it->read, it->write}) {
        if (notifier) {
            // Disabling at once stops further activations before the deferred delete happens.
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_watches.erase(it);
}

int clsCurlMulti::SocketCallback(CURL*, curl_socket_t socket, int what, void* userp, void*) {
    auto* self = static_cast<clsCurlMulti*>(userp);
    if (what == CURL_POLL_REMOVE) {
        self->DropWatch(socket);
        return 0;
    }
    // operator[] makes an empty Watch for a socket seen for the first time.
    Watch& watch = self->m_watches[socket];
    // Any other value, such as CURL_POLL_NONE, leaves both false, so existing notifiers are
    // disabled but kept.
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    // Notifiers are made once per direction and then only switched: a socket first asked for as
    // INOUT and then as IN keeps its write notifier, disabled.
    if (wantRead && !watch.read) {
        watch.read = new QSocketNotifier(static_cast<qintptr>(socket), QSocketNotifier::Read, self);
        connect(watch.read, &QSocketNotifier::activated, self,
                [self, socket] { self->Act(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && !watch.write) {
        watch.write = new QSocketNotifier(static_cast<qintptr>(socket), QSocketNotifier::Write, self);
        connect(watch.write, &QSocketNotifier::activated, self,
                [self, socket] { self->Act(socket, CURL_CSELECT_OUT); });
    }
    if (watch.read)
        watch.read->setEnabled(wantRead);
    if (watch.write)
        watch.write->setEnabled(wantWrite);
    return 0;
}

int clsCurlMulti::TimerCallback(CURLM*, long timeoutMs, void* userp) {
    auto* self = static_cast<clsCurlMulti*>(userp);
    // A negative time asks for no timer; 0 starts a zero-length single shot that fires on the next
    // pass of the event loop.
    if (timeoutMs < 0)
        self->m_timer->stop();
    else
        self->m_timer->start(static_cast<int>(timeoutMs));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// clsCurlTransfer

clsCurlTransfer::clsCurlTransfer(clsCurlMulti* multi, QObject* parent) : QObject(parent), m_multi(multi) {
    GlobalInit();
    m_easy = curl_easy_init();
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // Keeps libcurl from using signals, which a program with several threads cannot share with it.
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &clsCurlTransfer::WriteCallback);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, &clsCurlTransfer::ReadCallback);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &clsCurlTransfer::ProgressCallback);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    // Without NOPROGRESS off, libcurl would never call the progress callback.
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_DEBUGFUNCTION, &clsCurlTransfer::DebugCallback);
    curl_easy_setopt(m_easy, CURLOPT_DEBUGDATA, this);
    // VERBOSE is what makes libcurl call DebugCallback, the source of LogLine.
    curl_easy_setopt(m_easy, CURLOPT_VERBOSE, 1L);
}

clsCurlTransfer::~clsCurlTransfer() {
    // The multi may already be gone; m_multi is a QPointer and then null.
    if (m_running && m_multi)
        m_multi->Remove(this);
    curl_easy_cleanup(m_easy);
}

bool clsCurlTransfer::Start() {
    if (m_running || !m_multi)
        return false;
    // Each run starts clean, so Result and ErrorText never show an earlier run's outcome.
    m_result = CURLE_OK;
    m_errorBuffer[0] = 0;
    m_abort = false;
    m_inAuth = false;
    m_partialIn.clear();
    m_partialOut.clear();
    if (!m_multi->Add(this))
        return false;
    m_running = true;
    return true;
}

void clsCurlTransfer::Abort() {
    if (!m_running)
        return;
    m_abort = true;
    // Inside libcurl's own call the callbacks end the transfer; outside it, it is taken out of
    // the multi now and Finished is raised from the event loop.
    if (!m_multi || m_multi->m_acting)
        return;
    m_multi->Remove(this);
    // Queued, so Finished never comes from inside Abort itself; the call is bound to this object
    // and does not run once it is deleted.
    QMetaObject::invokeMethod(this, [this] { Done(CURLE_ABORTED_BY_CALLBACK); }, Qt::QueuedConnection);
}

void clsCurlTransfer::Done(CURLcode code) {
    // m_running makes Done act once per run, whichever of CollectDone, Abort or the multi's
    // destructor reaches it first.
    if (!m_running)
        return;
    m_running = false;
    m_result = code;
    // A header line still waiting for its newline is completed, so it reaches the log before
    // Finished.
    if (!m_partialIn.isEmpty())
        Debug(CURLINFO_HEADER_IN, "\n", 1);
    if (!m_partialOut.isEmpty())
        Debug(CURLINFO_HEADER_OUT, "\n", 1);
    Q_EMIT Finished(static_cast<int>(code));
}

QString clsCurlTransfer::ErrorText() const {
    if (m_result == CURLE_OK)
        return QString();
    if (m_errorBuffer[0])
        return QString::fromUtf8(m_errorBuffer).trimmed();
    return QString::fromUtf8(curl_easy_strerror(m_result));
}

long clsCurlTransfer::ResponseCode() const {
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

// "PASS x" becomes "PASS ******" and "AUTH PLAIN x" becomes "AUTH PLAIN ******"; any line starting
// AUTH sets *blnInAuth, after which every outgoing non-AUTH line is "******" until Debug clears
// the flag.
QString clsCurlTransfer::MaskedLine(const QString& line, bool* blnInAuth) {
    static const QRegularExpression secretArgument(QStringLiteral("^(PASS|AUTH\\s+\\S+)\\s+\\S.*$"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = secretArgument.match(line);
    const bool isAuth = line.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive);
    if (isAuth && blnInAuth)
        *blnInAuth = true;
    if (match.hasMatch())
        return match.captured(1) + QStringLiteral(" ******");
    if (!isAuth && blnInAuth && *blnInAuth)
        return QStringLiteral("******");
    return line;
}

void clsCurlTransfer::Debug(curl_infotype type, const char* data, size_t size) {
    // Data blocks are never logged, only headers, protocol lines and libcurl's notes.
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT && type != CURLINFO_TEXT)
        return;
    if (type == CURLINFO_TEXT) {
        const QString text = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
        if (!text.isEmpty())
            Q_EMIT LogLine(QStringLiteral("* ") + text);
        return;
    }
    // A line may come in pieces; only whole lines go to the log, and a line is never longer
    // than the log can show.
    constexpr qsizetype maxLine = 4096;
    QByteArray& pending = type == CURLINFO_HEADER_IN ? m_partialIn : m_partialOut;
    // Pieces are taken only while less than 4096 bytes wait, each at most 4096: with 4000 waiting,
    // a 1000-byte piece makes 5000 and the next is dropped.
    if (pending.size() < maxLine)
        pending.append(data, static_cast<qsizetype>(qMin<size_t>(size, static_cast<size_t>(maxLine))));
    // Waiting lines are logged only when a piece ends with a newline; until then they keep
    // gathering.
    const bool lineEnded = size > 0 && data[size - 1] == '\n';
    if (!lineEnded)
        return;
    const QList<QByteArray> lines = pending.split('\n');
    pending.clear();
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty())
            continue;
        QString text = QString::fromUtf8(raw.left(maxLine));
        if (type == CURLINFO_HEADER_OUT) {
            Q_EMIT LogLine(QStringLiteral("< ") + MaskedLine(text, &m_inAuth));
        } else {
            // A final reply to the login ends the part of the talk that carries secrets.
            if (m_inAuth && text.size() >= 4 && text.at(3) == QLatin1Char(' ') && !text.startsWith(QLatin1Char('3')))
                m_inAuth = false;
            Q_EMIT LogLine(QStringLiteral("> ") + text);
        }
    }
}

// Returning anything but total makes libcurl stop the transfer with CURLE_WRITE_ERROR.
size_t clsCurlTransfer::WriteCallback(char* data, size_t size, size_t count, void* userp) {
    auto* self = static_cast<clsCurlTransfer*>(userp);
    const size_t total = size * count;
    if (self->m_abort)
        return 0;
    if (self->onData && !self->onData(data, total))
        return 0;
    return total;
}

size_t clsCurlTransfer::ReadCallback(char* buffer, size_t size, size_t count, void* userp) {
    auto* self = static_cast<clsCurlTransfer*>(userp);
    // CURL_READFUNC_ABORT makes libcurl end the transfer; without onRead, 0 signals an empty
    // upload.
    if (self->m_abort)
        return CURL_READFUNC_ABORT;
    if (!self->onRead)
        return 0;
    return self->onRead(buffer, size * count);
}

// A nonzero return makes libcurl end the transfer; m_abort is read again so that an Abort called
// from onProgress takes effect at once.
int clsCurlTransfer::ProgressCallback(void* userp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* self = static_cast<clsCurlTransfer*>(userp);
    if (self->m_abort)
        return 1;
    if (self->onProgress)
        self->onProgress(dltotal, dlnow, ultotal, ulnow);
    return self->m_abort ? 1 : 0;
}

// libcurl requires 0 from the debug callback.
int clsCurlTransfer::DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void* userp) {
    static_cast<clsCurlTransfer*>(userp)->Debug(type, data, size);
    return 0;
}
