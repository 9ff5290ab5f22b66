#pragma once
// The link checker: tests the addresses of bookmarks over HTTP(S) and writes status, check
// time and Last-Modified date into the open store. Up to intThreads requests are open at the
// same time, all on the thread's event loop; each slot asks HEAD first, follows redirects,
// and falls back to GET when HEAD is not answered well.

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <set>
#include <utility>
#include <vector>

class QTimer;
class clsConnectionPool;
class clsDbDatabase;
class clsHTTP;
class clsHTTPThreadNotify;

// Turns a slot's final answer into status and Last-Modified date; shared by all slots.
class clsHTTPThreadNotify : public QObject {
    Q_OBJECT
public:
    explicit clsHTTPThreadNotify(QObject* parent = nullptr) : QObject(parent) {}

    // Called by a slot with its final answer. strFinalURL is the last address of the chain.
    void Header(long lngBookmarkId, const QString& strURL, const QString& strHeader, int intThreadId,
                const QString& strFinalURL);
    void NewThread() { ++m_threads; }
    void Clear() { m_threads = 0; }
    int intThreadCount() const { return m_threads; }

    // The date of a "Last-Modified:" line (day, month name, year); invalid when there is none.
    static QDate LastModifiedFromHeader(const QString& strHeader);

Q_SIGNALS:
    void HeaderReceived(long lngBookmarkId, const QString& strURL, long lngStatus, int intThreadId,
                        const QDate& datLastModified, const QString& strStatusLine, const QString& strFinalURL);

private:
    int m_threads = 0;
};

// One request slot: checks one bookmark at a time with its own clsHTTP.
class clsHTTPThread : public QObject {
    Q_OBJECT
public:
    explicit clsHTTPThread(QObject* parent = nullptr);
    ~clsHTTPThread() override;

    int intThreadId = 0;
    long lngBookmarkId = 0;
    QString strURL;
    int intTimeout = 60;
    void setThreadNotify(clsHTTPThreadNotify* notify);
    void setConnectionPool(clsConnectionPool* pool);
    // Asked before a redirect leads to another host (by its connection key): true lets the
    // slot go on at once; false means it waits until ContinueRedirect is called.
    std::function<bool(clsHTTPThread* slot, const QString& strHostKey)> RedirectGate;

    void Check();
    // Site icons: the GET after a HEAD that was not answered well reads the start of an HTML
    // page of a host whose icon is due, for the icon the page names.
    bool blnSiteIcons = false;
    // Fetches a host's icon instead of checking a link; IconDone gets the answer.
    void FetchIcon(const QString& strIconURL, const QString& strHostKey);
    std::function<void(clsHTTPThread* slot, const QString& strHostKey, int intStatus, const QByteArray& baBody,
                       bool blnTruncated)>
        IconDone;
    // Requests strURL, the redirect target the slot was waiting to follow.
    void ContinueRedirect();

    // Where a redirect answer of strCurrentURL points to, its Location resolved against the
    // current address as browsers do; "" without a usable Location.
    static QString RedirectTarget(const QString& strCurrentURL, const QString& strHeader);
    // The scheme of an address in lower case; "" when it has none (then it is fetched as http).
    static QString SchemeOf(const QString& strURL);
    // Only http, https and addresses without a scheme are fetched.
    static bool IsCheckable(const QString& strURL);
    // The address a redirect chain may write into a bookmark: http or https, no control
    // characters, the original's fragment kept; "" when it may not be written.
    static QString WritableAddress(const QString& strFinalURL, const QString& strOriginalURL);

private:
    void OnFinished();
    void OnIconFinished();
    void ReadPageForIcon();
    void NotePageIcon();
    void Report();

    clsHTTP* cHTTP;
    QPointer<clsHTTPThreadNotify> m_notify;
    QStringList m_visited;
    bool m_getTried = false;
    // Every hop of the current chain so far was a permanent move (301, 308).
    bool m_permanentOnly = true;
    bool m_icon = false;
    QString m_iconKey;
};

class clsCheckLinks : public QObject {
    Q_OBJECT
public:
    explicit clsCheckLinks(QObject* parent = nullptr);
    ~clsCheckLinks() override;

    int intThreads = 20;
    int intTimeout = 60;
    // Requests open to one host (scheme, name and port) at the same time; the setting
    // LinkCheckerPerHost gives the start value. Links of a busy host wait in the queue while
    // the slots take those of other hosts.
    int intPerHost = 4;
    bool blnCheckSubfolders = false;
    bool blnMoveInvalid = false;
    long lngMoveInvalidTo = 0;
    // Writes the address a redirect chain ended at back into the bookmark.
    bool blnUpdateRedirects = false;
    // Fetches the icon of each host that answers into the site icon cache, once per host, in
    // the host's queue (so within its per-host limit).
    bool blnSiteIcons = true;
    // A PEM file whose authorities https links are checked against besides the system's; the
    // setting CAFile gives the start value, "" uses the system's alone. Taken in when a check
    // starts.
    QString strCAFile;

    void CheckLinksInFolder(long lngFolder);
    void CheckLink(long lngId);
    // Empties the queue: open requests still end, write and report; nothing new starts.
    void StopCheck();

    int intCheckedCount() const { return m_checked; }
    int intTotalCount() const { return m_total; }
    int intQueued() const { return m_queuedCount - m_iconQueued; }
    int intRunningSlots() const;
    // Icon fetches queued or running.
    int intIconJobs() const { return m_iconJobs; }

    // Reported for addresses that are not fetched (mailto:, javascript:, file: ...); never stored.
    static constexpr long kStatusNotChecked = -1;

    // Whether a result moves the link with blnMoveInvalid (a time-out does, status 0 does not).
    // What a status means is told by clsCheckLinksStatus.
    static bool IsInvalid(long lngStatus) { return lngStatus > 399; }

Q_SIGNALS:
    // One per checked link. Its result is written within a quarter of a second, and before the
    // report that completes the run (or the last one after a stop). The status line is the
    // final answer's first line for a real HTTP answer, and a description in words (with the
    // reason, as for a certificate failure) when the request failed on the network.
    void Progress(int intCheckedCount, int intTotalCount, const QString& strURL, long lngStatus, long lngBookmarkId,
                  const QString& strStatusLine);
    // A link was moved into lngMoveInvalidTo: the main window must reload its tree.
    void NeedToReloadStruct();
    // Writing a result failed; the run goes on without it.
    void WriteFailed(long lngBookmarkId, int intErrorNumber, const QString& strMessage);
    // Every link was reported and no icon fetch is left; after the last Progress of a run.
    void RunFinished();

private:
    struct QueueItem {
        long id;
        QString url;
        quint64 seq;
    };
    // The links waiting for one host, and the slots working on it.
    struct HostQueue {
        std::deque<QueueItem> items;
        int active = 0;
        // Slots whose redirect leads here, waiting for room; they go before the queued links.
        std::deque<int> redirects;
        // The sequence number under which the host stands among those ready, 0 when it does not.
        quint64 readySeq = 0;
    };
    bool Enqueue(long id, const QString& url);
    void StartSlots();
    bool GiveNext(clsHTTPThread* slot);
    // The connection key of a link; "" for links that are not fetched.
    static QString HostKeyOf(const QString& url);
    int LimitOf(const QString& key) const;
    void UpdateReady(const QString& key);
    bool PopNext(QueueItem* item);
    // The slot no longer works on its host: room for a waiting redirect or the next link there.
    void ReleaseHost(int intThreadId);
    bool MoveSlotToHost(clsHTTPThread* slot, const QString& key);
    // Gives links to slots that wait for a host with room.
    void FeedIdle();
    void ReleaseSlot(int intThreadId);
    void ReportNotChecked(long lngBookmarkId, const QString& strURL);
    void OnHeader(long lngBookmarkId, const QString& strURL, long lngStatus, int intThreadId,
                  const QDate& datLastModified, const QString& strStatusLine, const QString& strFinalURL);
    struct Result {
        long id;
        long status;
        QDate lastModified;
        QString newURL;
    };
    // Results are written in small batches, one transaction each: a commit per link would make
    // the disk, not the network, set the pace of a run.
    void Flush();
    bool WriteResult(clsDbDatabase* db, const Result& result);

    QHash<QString, HostQueue> m_hosts;
    // Hosts with links and room, by the sequence number of their first link: the earliest
    // link that may start goes first.
    std::set<std::pair<quint64, QString>> m_ready;
    quint64 m_seq = 0;
    int m_queuedCount = 0;
    // The host each slot works on now ("" while it has none).
    std::vector<QString> m_slotHost;
    std::vector<int> m_idleSlots;
    clsConnectionPool* m_pool;
    QSet<long> m_queued;
    int m_total = 0;
    int m_checked = 0;
    std::vector<QPointer<clsHTTPThread>> m_slots;
    clsHTTPThreadNotify* m_notify;
    std::vector<Result> m_pending;
    QTimer* m_flushTimer;

    // Site icons: a queue item with this id fetches an icon; its address is the icon's.
    static constexpr long kIconJob = -2;
    // The connection key of the host whose icon was queued, "" when none was.
    QString QueueIcon(const QString& strURL, long lngStatus);
    // Starts the icon just queued for the host on the slot that has the host's connection in hand.
    bool GiveIcon(clsHTTPThread* slot, const QString& strHostKey);
    void OnIcon(clsHTTPThread* slot, const QString& strHostKey, int intStatus, const QByteArray& baBody,
                bool blnTruncated);
    void CheckRunFinished();
    void DropQueuedIcons(const std::deque<QueueItem>& items);
    int m_iconJobs = 0;
    int m_iconQueued = 0;
    // Hosts whose icon this checker has seen to (fetched, or found in the cache).
    QSet<QString> m_iconHosts;
    // Hosts whose fetch this checker has begun and not yet ended.
    QSet<QString> m_iconFetching;
    bool m_runFinished = true;
    // StopCheck dropped links: the run is over once the running slots have reported.
    bool m_stopped = false;
};
