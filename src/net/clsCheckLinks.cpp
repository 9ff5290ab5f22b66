#include "net/clsCheckLinks.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "net/clsHTTP.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QDateTime>
#include <QHash>
#include <QTimer>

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

int leadingInt(const QString& text) {
    int n = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 127 || ++digits > 6)
            break;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// "scheme://authority" of an address, or the authority alone when it has no scheme.
QString originOf(const QString& strURL) {
    const qsizetype scheme = strURL.indexOf(QLatin1String("://"));
    const qsizetype from = scheme >= 0 ? scheme + 3 : 0;
    const qsizetype slash = strURL.indexOf(QLatin1Char('/'), from);
    return slash < 0 ? strURL : strURL.left(slash);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Notifier

QDate clsHTTPThreadNotify::LastModifiedFromHeader(const QString& strHeader) {
    QString value;
    if (!headerValue(strHeader, QLatin1String("Last-Modified"), &value))
        return QDate();
    // Weekday, comma, day, month name, year, time, zone: only day, month and year are used.
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (comma < 0)
        return QDate();
    QString rest = value.mid(comma + 1).trimmed();
    const int day = leadingInt(rest);
    qsizetype space = rest.indexOf(QLatin1Char(' '));
    if (space < 0)
        return QDate();
    rest = rest.mid(space + 1).trimmed();
    space = rest.indexOf(QLatin1Char(' '));
    if (space < 0)
        return QDate();
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    const qsizetype index = months.indexOf(rest.left(space).toLower());
    const int month = index < 0 ? 1 : int(index) + 1;
    rest = rest.mid(space + 1);
    space = rest.indexOf(QLatin1Char(' '));
    if (space >= 0)
        rest.truncate(space);
    const int year = leadingInt(rest);
    // A day, month and year that form no date give no date; the result is still written.
    return QDate(year, month, day);
}

void clsHTTPThreadNotify::Header(long lngBookmarkId, const QString& strURL, const QString& strHeader, int intThreadId,
                                 const QString& strFinalURL) {
    const long status = clsHTTP::StatusFromHeader(strHeader);
    const QDate date = LastModifiedFromHeader(strHeader);
    const QString statusLine = strHeader.section(QStringLiteral("\r\n"), 0, 0);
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

void clsHTTPThread::Check() {
    m_visited = QStringList{strURL};
    cHTTP->lngTimeout = intTimeout;
    cHTTP->Head(strURL);
}

QString clsHTTPThread::RedirectTarget(const QString& strCurrentURL, const QString& strHeader) {
    QString target;
    if (!headerValue(strHeader, QLatin1String("Location"), &target) || target.isEmpty())
        return QString();
    if (target.contains(QLatin1String("://")))
        return target;
    if (target.startsWith(QLatin1String("//"))) {
        const qsizetype scheme = strCurrentURL.indexOf(QLatin1String("://"));
        return (scheme > 0 ? strCurrentURL.left(scheme) : QStringLiteral("http")) + QLatin1Char(':') + target;
    }
    if (target.startsWith(QLatin1Char('/')))
        return originOf(strCurrentURL) + target;
    if (target.startsWith(QLatin1String("../"))) {
        QString base = strCurrentURL;
        // Never climbs above the host: "../" at the top stays at the top.
        const qsizetype floor = originOf(strCurrentURL).size() + 1;
        while (target.startsWith(QLatin1String("../"))) {
            const qsizetype cut = base.left(base.size() - 1).lastIndexOf(QLatin1Char('/'));
            if (cut + 1 >= floor)
                base = base.left(cut + 1);
            target = target.mid(3);
            if (target.isEmpty())
                break;
        }
        return base + target;
    }
    return strCurrentURL;
}

void clsHTTPThread::OnFinished() {
    const int status = cHTTP->intHTTPResponse;
    if (QString::number(status).startsWith(QLatin1Char('3'))) {
        m_getTried = false;
        const qint64 deep = cSettings ? cSettings->lngLinkCheckerCheckDeep() : 10;
        if (deep > 0 && m_visited.size() < deep) {
            const QString next = RedirectTarget(strURL, cHTTP->strHeader);
            if (!next.isEmpty() && !m_visited.contains(next)) {
                strURL = next;
                m_visited << next;
                cHTTP->Head(strURL);
                return;
            }
        }
        Report();
        return;
    }
    if (m_getTried || status == 200 || status == clsHTTP::kStatusTimeout || status == clsHTTP::kStatusTlsError) {
        m_getTried = false;
        Report();
        return;
    }
    // HEAD was not answered well: ask once more with GET, which also ends after the first chunk.
    m_getTried = true;
    cHTTP->Download(strURL);
}

void clsHTTPThread::Report() {
    if (m_notify)
        m_notify->Header(lngBookmarkId, m_visited.value(0), cHTTP->strHeader, intThreadId, m_visited.last());
}

// ---------------------------------------------------------------------------------------------
// Checker

clsCheckLinks::clsCheckLinks(QObject* parent)
    : QObject(parent), m_notify(new clsHTTPThreadNotify(this)), m_flushTimer(new QTimer(this)) {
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

int clsCheckLinks::StatusClass(long lngStatus) {
    if (lngStatus == 200 || (lngStatus >= 300 && lngStatus <= 399))
        return 0;
    if (lngStatus == clsHTTP::kStatusTimeout)
        return 1;
    if (lngStatus == 404)
        return 2;
    if (lngStatus >= 400 && lngStatus <= 599)
        return 3;
    return 4;
}

QString clsCheckLinks::StatusText(long lngStatus) {
    switch (StatusClass(lngStatus)) {
    case 0:
        return QStringLiteral("Ok");
    case 1:
        return QStringLiteral("Server nicht erreichbar");
    case 2:
        return QStringLiteral("Datei nicht gefunden");
    case 3:
        return QStringLiteral("Interner Server-Fehler");
    default:
        if (lngStatus == clsHTTP::kStatusTlsError)
            return QStringLiteral("Zertifikat nicht vertrauenswürdig");
        return QStringLiteral("unbekannt (%1)").arg(lngStatus);
    }
}

bool clsCheckLinks::Enqueue(long id, const QString& url) {
    if (m_queued.contains(id))
        return false;
    m_queued.insert(id);
    m_queue.push_back({id, url});
    ++m_total;
    return true;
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
    m_queue.clear();
    m_queued.clear();
}

void clsCheckLinks::StartSlots() {
    // Running slots take the new items from the queue as they finish.
    if (intRunningSlots() > 0)
        return;
    int threads = intThreads < 1 ? 1 : intThreads;
    if (int(m_queue.size()) < threads)
        threads = int(m_queue.size());
    m_slots.assign(size_t(threads), nullptr);
    m_notify->Clear();
    for (int i = 0; i < threads; ++i) {
        auto* slot = new clsHTTPThread(this);
        slot->intThreadId = i;
        slot->setThreadNotify(m_notify);
        slot->intTimeout = intTimeout;
        m_slots[size_t(i)] = slot;
    }
    for (int i = 0; i < threads; ++i) {
        clsHTTPThread* slot = m_slots[size_t(i)];
        if (slot && !GiveNext(slot)) {
            m_slots[size_t(i)] = nullptr;
            slot->deleteLater();
        }
    }
}

bool clsCheckLinks::GiveNext(clsHTTPThread* slot) {
    if (m_queue.empty())
        return false;
    const QueueItem item = m_queue.front();
    m_queue.pop_front();
    m_queued.remove(item.id);
    slot->lngBookmarkId = item.id;
    slot->strURL = item.url;
    slot->Check();
    return true;
}

void clsCheckLinks::OnHeader(long lngBookmarkId, const QString& strURL, long lngStatus, int intThreadId,
                             const QDate& datLastModified, const QString& strStatusLine, const QString& strFinalURL) {
    // The slot's next request is open before the result of this one is written.
    if (intThreadId >= 0 && size_t(intThreadId) < m_slots.size()) {
        clsHTTPThread* slot = m_slots[size_t(intThreadId)];
        if (slot && !GiveNext(slot)) {
            m_slots[size_t(intThreadId)] = nullptr;
            // The slot is still on the call stack of this report.
            slot->deleteLater();
        }
    }
    ++m_checked;
    // A chain that ended on a redirect (a loop, too deep) or without any answer has no final
    // address worth keeping.
    const bool resolved = !QString::number(lngStatus).startsWith(QLatin1Char('3')) && lngStatus != 0 &&
                          lngStatus != clsHTTP::kStatusTimeout && lngStatus != clsHTTP::kStatusTlsError;
    const QString newURL = blnUpdateRedirects && resolved && strFinalURL != strURL ? strFinalURL : QString();
    m_pending.push_back({lngBookmarkId, lngStatus, datLastModified, newURL});
    if (m_checked >= m_total || intRunningSlots() == 0)
        Flush();
    else if (!m_flushTimer->isActive())
        m_flushTimer->start();
    Q_EMIT Progress(m_checked, m_total, strURL, lngStatus, lngBookmarkId, strStatusLine);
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
