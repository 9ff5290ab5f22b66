#include "net/clsCheckLinks.h"
#include "net/clsCheckLinksStatus.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "net/clsConnectionPool.h"
#include "net/clsHTTP.h"
#include "net/clsSiteIcons.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <limits>

namespace {
clsDbDatabase* mainDb() {
    clsStore* store = MainStore();
    return store ? store->db() : nullptr;
}

// The text of a header line "Name: value" (name without case), "" when the line is missing.
bool headerValue(const QString& strHeader, QLatin1String name, QString* value) {
    const QStringList lines = strHeader.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        if (line.size() > name.size() && line.startsWith(name, Qt::CaseInsensitive) &&
            line.at(name.size()) == QLatin1Char(':')) {
            *value = line.mid(name.size() + 1).trimmed();
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Notifier

QDate clsHTTPThreadNotify::LastModifiedFromHeader(const QString& strHeader) {
    QString value;
    if (!headerValue(strHeader, QLatin1String("Last-Modified"), &value))
        return QDate();
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    static const QStringList fullNames{
        QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
        QStringLiteral("april"),   QStringLiteral("may"),      QStringLiteral("june"),
        QStringLiteral("july"),    QStringLiteral("august"),   QStringLiteral("september"),
        QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december")};
    // The short English name or the whole one; 0 for anything else, and such a value is no date.
    const auto monthOf = [](const QString& name) {
        const QString lower = name.toLower();
        qsizetype index = months.indexOf(lower);
        if (index < 0)
            index = fullNames.indexOf(lower);
        return index < 0 ? 0 : int(index) + 1;
    };
    int day = 0;
    int month = 0;
    int year = 0;
    // "Sun, 06 Nov 1994 08:49:37 GMT" and the older "Sunday, 06-Nov-94 08:49:37 GMT": the weekday
    // before the comma, then day, month name and year; only the date is used.
    static const QRegularExpression dated(QStringLiteral("^\\s*(\\d{1,2})[ -]+([A-Za-z]+)[ -]+(\\d+)(?:\\s|$)"));
    // "Sun Nov  6 08:49:37 1994", the form of the C library.
    static const QRegularExpression asctime(
        QStringLiteral("^\\s*[A-Za-z]{3}\\s+([A-Za-z]{3})\\s+(\\d{1,2})\\s+\\d{1,2}:\\d{2}:\\d{2}\\s+(\\d{4})\\s*$"));
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        const QRegularExpressionMatch m = dated.match(value.mid(comma + 1));
        if (!m.hasMatch())
            return QDate();
        day = m.captured(1).toInt();
        month = monthOf(m.captured(2));
        const QString yearText = m.captured(3);
        year = yearText.size() > 6 ? 0 : yearText.toInt();
        if (yearText.size() == 2) {
            // A two-digit year more than 50 years ahead means the last such year in the past.
            const int thisYear = QDate::currentDate().year();
            year += thisYear - thisYear % 100;
            if (year > thisYear + 50)
                year -= 100;
        }
    } else {
        const QRegularExpressionMatch m = asctime.match(value);
        if (!m.hasMatch())
            return QDate();
        month = monthOf(m.captured(1));
        day = m.captured(2).toInt();
        year = m.captured(3).toInt();
    }
    // Years the store cannot hold as a date, or that no document can have, are no date.
    if (month == 0 || year < 1800 || year > 9999)
        return QDate();
    return QDate(year, month, day);
}

void clsHTTPThreadNotify::Header(long lngBookmarkId, const QString& strURL, const QString& strHeader, int intThreadId,
                                 const QString& strFinalURL) {
    const long status = clsHTTP::StatusFromHeader(strHeader);
    const QDate date = LastModifiedFromHeader(strHeader);
    const QString statusLine =
        clsCheckLinksStatus::Description(status, strHeader.section(QStringLiteral("\r\n"), 0, 0));
    Q_EMIT HeaderReceived(lngBookmarkId, strURL, status, intThreadId, date, statusLine, strFinalURL);
}

// ---------------------------------------------------------------------------------------------
// Request slot

clsHTTPThread::clsHTTPThread(QObject* parent) : QObject(parent), cHTTP(new clsHTTP(this)) {
    connect(cHTTP, &clsHTTP::Finished, this, &clsHTTPThread::OnFinished);
}

clsHTTPThread::~clsHTTPThread() = default;

void clsHTTPThread::setThreadNotify(clsHTTPThreadNotify* notify) {
    m_notify = notify;
    if (notify)
        notify->NewThread();
}

void clsHTTPThread::setConnectionPool(clsConnectionPool* pool) {
    cHTTP->setConnectionPool(pool);
}

void clsHTTPThread::ContinueRedirect() {
    if (m_icon)
        cHTTP->Download(strURL);
    else
        cHTTP->Head(strURL);
}

void clsHTTPThread::Check() {
    m_visited = QStringList{strURL};
    m_permanentOnly = true;
    m_getTried = false;
    cHTTP->lngTimeout = intTimeout;
    cHTTP->Head(strURL);
}

QString clsHTTPThread::RedirectTarget(const QString& strCurrentURL, const QString& strHeader) {
    QString target;
    if (!headerValue(strHeader, QLatin1String("Location"), &target) || target.isEmpty())
        return QString();
    const QUrl reference(target);
    if (!reference.isValid())
        return QString();
    QString base = strCurrentURL.trimmed();
    // A stored address without a scheme is fetched over plain HTTP, and resolved as such.
    if (SchemeOf(base).isEmpty())
        base.prepend(QStringLiteral("http://"));
    const QUrl resolved = QUrl(base).resolved(reference);
    return resolved.isValid() ? resolved.toString(QUrl::FullyEncoded) : QString();
}

QString clsHTTPThread::SchemeOf(const QString& strURL) {
    const QString url = strURL.trimmed();
    const qsizetype sep = url.indexOf(QLatin1String("://"));
    if (sep > 0)
        return url.left(sep).toLower();
    // "scheme:rest" without slashes (mailto:, javascript:, about:); "host:8080/x" is a port.
    static const QRegularExpression schemeOnly(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?![0-9]*(/|$))"));
    const QRegularExpressionMatch m = schemeOnly.match(url);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

bool clsHTTPThread::IsCheckable(const QString& strURL) {
    const QString scheme = SchemeOf(strURL);
    return scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString clsHTTPThread::WritableAddress(const QString& strFinalURL, const QString& strOriginalURL) {
    const QString scheme = SchemeOf(strFinalURL);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QString();
    for (const QChar c : strFinalURL)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            return QString();
    QString url = strFinalURL;
    // A redirect keeps the fragment of the address it came from unless it names its own.
    const qsizetype hash = strOriginalURL.indexOf(QLatin1Char('#'));
    if (hash >= 0 && !url.contains(QLatin1Char('#')))
        url += strOriginalURL.mid(hash);
    return url;
}

void clsHTTPThread::OnFinished() {
    if (m_icon) {
        OnIconFinished();
        return;
    }
    const int status = cHTTP->intHTTPResponse;
    if (status >= 300 && status <= 399) {
        m_getTried = false;
        if (status != 301 && status != 308)
            m_permanentOnly = false;
        const qint64 deep = cSettings ? cSettings->lngLinkCheckerCheckDeep() : 10;
        if (deep > 0 && m_visited.size() < deep) {
            const QString next = RedirectTarget(strURL, cHTTP->strHeader);
            if (!next.isEmpty() && IsCheckable(next) && !m_visited.contains(next)) {
                strURL = next;
                m_visited << next;
                if (!RedirectGate || RedirectGate(this, clsHTTP::ConnectionKey(next)))
                    cHTTP->Head(strURL);
                return;
            }
        }
        // A loop, a chain too long or a redirect to nowhere: reported with its 3xx status.
        Report();
        return;
    }
    if (m_getTried || (status >= 200 && status <= 299) || status == clsHTTP::kStatusTimeout ||
        status == clsHTTP::kStatusTlsError || status == clsHTTP::kStatusRefused ||
        status == clsHTTP::kStatusHostNotFound) {
        m_getTried = false;
        Report();
        return;
    }
    // HEAD was not answered well: ask once more with GET, which also ends after the header.
    m_getTried = true;
    ReadPageForIcon();
    cHTTP->Download(strURL);
}

void clsHTTPThread::Report() {
    if (!m_notify)
        return;
    // Copies: the notifier's handler gives this slot its next link, which replaces these lists.
    const QString original = m_visited.value(0);
    const int status = cHTTP->intHTTPResponse;
    // Only a chain of permanent moves that ends on a working page replaces the stored address;
    // a temporary redirect (to a login page, say) or a move to a missing page must not.
    QString finalURL;
    if (m_visited.size() > 1 && m_permanentOnly && status >= 200 && status <= 299)
        finalURL = WritableAddress(m_visited.last(), original);
    const QString header = cHTTP->strHeader;
    NotePageIcon();
    m_notify->Header(lngBookmarkId, original, header, intThreadId, finalURL);
}

// ---------------------------------------------------------------------------------------------
// Checker

clsCheckLinks::clsCheckLinks(QObject* parent)
    : QObject(parent), m_pool(new clsConnectionPool(this)), m_notify(new clsHTTPThreadNotify(this)),
      m_flushTimer(new QTimer(this)) {
    if (cSettings) {
        intPerHost = cSettings->intLinkCheckerPerHost();
        strCAFile = cSettings->strCAFile();
    }
    connect(m_notify, &clsHTTPThreadNotify::HeaderReceived, this, &clsCheckLinks::OnHeader);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(250);
    connect(m_flushTimer, &QTimer::timeout, this, &clsCheckLinks::Flush);
}

clsCheckLinks::~clsCheckLinks() {
    // Requests still open are abandoned: their results are neither written nor reported. What
    // was reported is written.
    disconnect(m_notify, nullptr, this, nullptr);
    for (const QPointer<clsHTTPThread>& slot : m_slots)
        delete slot.data();
    for (const QString& key : std::as_const(m_iconFetching))
        clsSiteIcons::AbandonFetch(key);
    const QSignalBlocker quiet(this);
    Flush();
}

int clsCheckLinks::intRunningSlots() const {
    int n = 0;
    for (const QPointer<clsHTTPThread>& slot : m_slots)
        if (slot)
            ++n;
    return n;
}

bool clsCheckLinks::Enqueue(long id, const QString& url) {
    if (m_queued.contains(id))
        return false;
    m_queued.insert(id);
    m_runFinished = false;
    m_stopped = false;
    const QString key = HostKeyOf(url);
    m_hosts[key].items.push_back({id, url, ++m_seq});
    ++m_queuedCount;
    UpdateReady(key);
    ++m_total;
    return true;
}

QString clsCheckLinks::HostKeyOf(const QString& url) {
    return clsHTTPThread::IsCheckable(url) ? clsHTTP::ConnectionKey(url) : QString();
}

int clsCheckLinks::LimitOf(const QString& key) const {
    // Links that are not fetched need no connection.
    if (key.isEmpty())
        return std::numeric_limits<int>::max();
    return intPerHost < 1 ? 1 : intPerHost;
}

void clsCheckLinks::UpdateReady(const QString& key) {
    const auto it = m_hosts.find(key);
    if (it == m_hosts.end())
        return;
    HostQueue& host = it.value();
    if (host.readySeq != 0) {
        m_ready.erase({host.readySeq, key});
        host.readySeq = 0;
    }
    if (!host.items.empty() && host.redirects.empty() && host.active < LimitOf(key)) {
        host.readySeq = host.items.front().seq;
        m_ready.insert({host.readySeq, key});
    }
    if (host.items.empty() && host.redirects.empty() && host.active == 0)
        m_hosts.erase(it);
}

bool clsCheckLinks::PopNext(QueueItem* item) {
    if (m_ready.empty())
        return false;
    const QString key = m_ready.begin()->second;
    HostQueue& host = m_hosts[key];
    *item = host.items.front();
    host.items.pop_front();
    --m_queuedCount;
    m_queued.remove(item->id);
    UpdateReady(key);
    return true;
}

void clsCheckLinks::ReleaseHost(int intThreadId) {
    if (intThreadId < 0 || size_t(intThreadId) >= m_slotHost.size())
        return;
    const QString key = m_slotHost[size_t(intThreadId)];
    m_slotHost[size_t(intThreadId)].clear();
    if (key.isEmpty())
        return;
    const auto it = m_hosts.find(key);
    if (it == m_hosts.end())
        return;
    HostQueue& host = it.value();
    --host.active;
    // A slot in the middle of a redirect chain goes before links that have not started.
    while (!host.redirects.empty() && host.active < LimitOf(key)) {
        const int waiting = host.redirects.front();
        host.redirects.pop_front();
        clsHTTPThread* slot = size_t(waiting) < m_slots.size() ? m_slots[size_t(waiting)].data() : nullptr;
        if (!slot)
            continue;
        ++host.active;
        m_slotHost[size_t(waiting)] = key;
        slot->ContinueRedirect();
    }
    UpdateReady(key);
}

bool clsCheckLinks::MoveSlotToHost(clsHTTPThread* slot, const QString& key) {
    const size_t id = size_t(slot->intThreadId);
    if (id >= m_slotHost.size() || m_slotHost[id] == key)
        return true;
    ReleaseHost(slot->intThreadId);
    HostQueue& host = m_hosts[key];
    if (host.active < LimitOf(key)) {
        ++host.active;
        m_slotHost[id] = key;
        UpdateReady(key);
        FeedIdle();
        return true;
    }
    host.redirects.push_back(slot->intThreadId);
    UpdateReady(key);
    FeedIdle();
    return false;
}

void clsCheckLinks::FeedIdle() {
    while (!m_idleSlots.empty() && !m_ready.empty()) {
        const int id = m_idleSlots.back();
        m_idleSlots.pop_back();
        clsHTTPThread* slot = size_t(id) < m_slots.size() ? m_slots[size_t(id)].data() : nullptr;
        if (slot && !GiveNext(slot))
            m_idleSlots.push_back(id);
    }
    // Nothing is left to start: slots without work go.
    if (m_queuedCount == 0) {
        for (const int id : m_idleSlots)
            ReleaseSlot(id);
        m_idleSlots.clear();
    }
}

void clsCheckLinks::ReleaseSlot(int intThreadId) {
    if (intThreadId < 0 || size_t(intThreadId) >= m_slots.size())
        return;
    clsHTTPThread* slot = m_slots[size_t(intThreadId)];
    m_slots[size_t(intThreadId)] = nullptr;
    // The slot may still be on the call stack of its report.
    if (slot)
        slot->deleteLater();
}

void clsCheckLinks::CheckLinksInFolder(long lngFolder) {
    m_total = 0;
    m_checked = 0;
    clsDbDatabase* db = mainDb();
    if (!db)
        return;
    struct Row {
        long id;
        QString url;
        bool folder;
    };
    const auto readLevel = [db](long parent) {
        std::vector<Row> rows;
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Id, URL, Ordner FROM Favoriten WHERE Trash=0 AND Parent=?"),
                                    {qlonglong(parent)});
        for (; !rs->EOF_(); rs->MoveNext())
            rows.push_back({long(rs->Long(QStringLiteral("Id"))), rs->Text(QStringLiteral("URL")),
                            rs->Bool(QStringLiteral("Ordner"))});
        return rows;
    };
    // Depth first: a subfolder's links come before the rows that follow it. A damaged store
    // whose parents loop is walked once per folder.
    struct Level {
        std::vector<Row> rows;
        size_t next = 0;
    };
    std::vector<Level> stack;
    QSet<long> entered{lngFolder};
    stack.push_back({readLevel(lngFolder), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.rows.size()) {
            stack.pop_back();
            continue;
        }
        const Row row = level.rows[level.next++];
        if (!row.folder) {
            if (!row.url.trimmed().isEmpty())
                Enqueue(row.id, row.url);
        } else if (blnCheckSubfolders && !entered.contains(row.id)) {
            entered.insert(row.id);
            stack.push_back({readLevel(row.id), 0});
        }
    }
    StartSlots();
}

void clsCheckLinks::CheckLink(long lngId) {
    clsDbDatabase* db = mainDb();
    if (!db)
        return;
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Id, URL, Ordner FROM Favoriten WHERE Id=?"), {qlonglong(lngId)});
    if (rs->EOF_() || rs->Bool(QStringLiteral("Ordner")))
        return;
    const QString url = rs->Text(QStringLiteral("URL"));
    rs->Close();
    Enqueue(lngId, url);
    intThreads = 1;
    StartSlots();
}

void clsCheckLinks::StopCheck() {
    for (auto it = m_hosts.begin(); it != m_hosts.end();) {
        DropQueuedIcons(it->items);
        it->items.clear();
        it->readySeq = 0;
        if (it->active == 0 && it->redirects.empty())
            it = m_hosts.erase(it);
        else
            ++it;
    }
    m_ready.clear();
    m_queuedCount = 0;
    m_queued.clear();
    m_stopped = true;
    FeedIdle();
    CheckRunFinished();
}

void clsCheckLinks::StartSlots() {
    // An unreadable file adds nothing: its links then fail as the system's authorities decide,
    // and the options dialog has already refused a file without certificates.
    if (!strCAFile.isEmpty())
        clsHTTP::AddExtraCaCertificates(QSslCertificate::fromPath(strCAFile, QSsl::Pem));
    // Running slots take the new items from the queue as they finish.
    if (intRunningSlots() > 0) {
        FeedIdle();
        return;
    }
    int threads = intThreads < 1 ? 1 : intThreads;
    if (m_queuedCount < threads)
        threads = m_queuedCount;
    m_slots.assign(size_t(threads), nullptr);
    m_slotHost.assign(size_t(threads), QString());
    m_idleSlots.clear();
    m_notify->Clear();
    for (int i = 0; i < threads; ++i) {
        auto* slot = new clsHTTPThread(this);
        slot->intThreadId = i;
        slot->setThreadNotify(m_notify);
        slot->setConnectionPool(m_pool);
        slot->RedirectGate = [this](clsHTTPThread* s, const QString& key) { return MoveSlotToHost(s, key); };
        slot->blnSiteIcons = blnSiteIcons;
        slot->IconDone = [this](clsHTTPThread* s, const QString& key, int status, const QByteArray& body,
                                bool truncated) { OnIcon(s, key, status, body, truncated); };
        slot->intTimeout = intTimeout;
        m_slots[size_t(i)] = slot;
    }
    for (int i = 0; i < threads; ++i) {
        clsHTTPThread* slot = m_slots[size_t(i)];
        if (slot && !GiveNext(slot))
            m_idleSlots.push_back(i);
    }
    FeedIdle();
}

bool clsCheckLinks::GiveNext(clsHTTPThread* slot) {
    QueueItem item;
    while (PopNext(&item)) {
        if (!clsHTTPThread::IsCheckable(item.url)) {
            // Not fetched and not written: reported after the caller has returned, like a
            // result from the network, so that a run of such links still ends in the loop.
            QMetaObject::invokeMethod(
                this, [this, item] { ReportNotChecked(item.id, item.url); }, Qt::QueuedConnection);
            continue;
        }
        const QString key = HostKeyOf(item.url);
        ++m_hosts[key].active;
        m_slotHost[size_t(slot->intThreadId)] = key;
        UpdateReady(key);
        if (item.id == kIconJob) {
            --m_iconQueued;
            slot->FetchIcon(item.url, clsSiteIcons::HostKey(item.url));
            return true;
        }
        slot->lngBookmarkId = item.id;
        slot->strURL = item.url;
        slot->Check();
        return true;
    }
    return false;
}

void clsCheckLinks::ReportNotChecked(long lngBookmarkId, const QString& strURL) {
    ++m_checked;
    if (m_checked >= m_total)
        Flush();
    Q_EMIT Progress(m_checked, m_total, strURL, kStatusNotChecked, lngBookmarkId,
                    clsCheckLinksStatus::Text(kStatusNotChecked));
    CheckRunFinished();
}

void clsCheckLinks::OnHeader(long lngBookmarkId, const QString& strURLRef, long lngStatus, int intThreadId,
                             const QDate& datLastModified, const QString& strStatusLineRef,
                             const QString& strFinalURLRef) {
    // Copies first: the texts may belong to the slot, which the next link changes below.
    const QString strURL = strURLRef;
    const QString strStatusLine = strStatusLineRef;
    const QString strFinalURL = strFinalURLRef;
    // The host answered: its icon goes to the front of its queue, for this slot to take next.
    const QString iconHost = QueueIcon(strURL, lngStatus);
    // The slot's next request is open before the result of this one is written.
    if (intThreadId >= 0 && size_t(intThreadId) < m_slots.size()) {
        ReleaseHost(intThreadId);
        clsHTTPThread* slot = m_slots[size_t(intThreadId)];
        if (slot && !GiveIcon(slot, iconHost) && !GiveNext(slot)) {
            if (m_queuedCount > 0)
                m_idleSlots.push_back(intThreadId);
            else
                ReleaseSlot(intThreadId);
        }
        FeedIdle();
    }
    ++m_checked;
    const QString newURL =
        blnUpdateRedirects && !strFinalURL.isEmpty() && strFinalURL != strURL ? strFinalURL : QString();
    m_pending.push_back({lngBookmarkId, lngStatus, datLastModified, newURL});
    if (m_checked >= m_total || intRunningSlots() == 0)
        Flush();
    else if (!m_flushTimer->isActive())
        m_flushTimer->start();
    Q_EMIT Progress(m_checked, m_total, strURL, lngStatus, lngBookmarkId, strStatusLine);
    CheckRunFinished();
}

void clsCheckLinks::Flush() {
    m_flushTimer->stop();
    if (m_pending.empty())
        return;
    std::vector<Result> batch;
    batch.swap(m_pending);
    clsDbDatabase* db = mainDb();
    if (!db)
        return;
    bool moved = false;
    try {
        auto trans = db->BeginTrans();
        for (const Result& result : batch)
            moved = WriteResult(db, result) || moved;
        trans->Commit();
    } catch (const DbError& e) {
        for (const Result& result : batch)
            Q_EMIT WriteFailed(result.id, e.number(), e.message());
        return;
    }
    if (moved)
        Q_EMIT NeedToReloadStruct();
}

bool clsCheckLinks::WriteResult(clsDbDatabase* db, const Result& result) {
    // Each link in a savepoint of its own: a failed write loses that link's result (and its
    // move) only.
    try {
        auto trans = db->BeginTrans();
        QString sql = QStringLiteral("UPDATE Favoriten SET datLastCheck=?, LastHTTPStatus=?, datLastModified=?");
        QVariantList params{DbDate(QDateTime::currentDateTime()), qlonglong(result.status),
                            result.lastModified.isValid() ? DbDate(QDateTime(result.lastModified, QTime(0, 0)))
                                                          : QVariant()};
        if (!result.newURL.isEmpty()) {
            sql += QStringLiteral(", URL=?");
            params << result.newURL;
        }
        sql += QStringLiteral(" WHERE Id=?");
        params << qlonglong(result.id);
        db->Execute(sql, params);
        bool moved = false;
        if (blnMoveInvalid && IsInvalid(result.status) && lngMoveInvalidTo > 0 && lngMoveInvalidTo != result.id) {
            db->Execute(QStringLiteral("UPDATE Favoriten SET Parent=? WHERE Id=?"),
                        {qlonglong(lngMoveInvalidTo), qlonglong(result.id)});
            moved = true;
        }
        trans->Commit();
        return moved;
    } catch (const DbError& e) {
        Q_EMIT WriteFailed(result.id, e.number(), e.message());
        return false;
    }
}
