// Site icons as part of a link check: when a host has answered, its icon is fetched once, by a
// slot of the run and within the host's limit, and kept in the site icon cache.

#include "net/clsCheckLinks.h"
#include "net/clsHTTP.h"
#include "net/clsSiteIcons.h"

// ---------------------------------------------------------------------------------------------
// Request slot

void clsHTTPThread::FetchIcon(const QString& strIconURL, const QString& strHostKey) {
    m_icon = true;
    m_iconKey = strHostKey;
    strURL = strIconURL;
    m_visited = QStringList{strIconURL};
    cHTTP->lngTimeout = intTimeout;
    cHTTP->blnReadHtmlPage = false;
    cHTTP->blnFinishAfterFirstData = false;
    // Anything larger is no icon; the request ends there.
    cHTTP->lngMaxBody = clsSiteIcons::kMaxDownload;
    cHTTP->Download(strIconURL);
}

void clsHTTPThread::OnIconFinished() {
    const int status = cHTTP->intHTTPResponse;
    if (status >= 300 && status <= 399 && m_visited.size() < 5) {
        // Only a move on the same host (http to https, another path) is followed: an icon is
        // never asked of a host other than the one it stands for, nor read from file: or data:.
        const QString next = RedirectTarget(strURL, cHTTP->strHeader);
        if (!next.isEmpty() && !m_visited.contains(next) && clsSiteIcons::HostKey(next) == m_iconKey &&
            IsCheckable(next)) {
            strURL = next;
            m_visited << next;
            if (!RedirectGate || RedirectGate(this, clsHTTP::ConnectionKey(next)))
                cHTTP->Download(strURL);
            return;
        }
    }
    m_icon = false;
    const QString key = m_iconKey;
    const QByteArray body = cHTTP->baBody();
    const bool truncated = cHTTP->blnTruncated;
    cHTTP->lngMaxBody = 0;
    // The handler gives this slot its next job.
    if (IconDone)
        IconDone(this, key, status, body, truncated);
}

void clsHTTPThread::ReadPageForIcon() {
    // The page is read only while its host's icon is due, and only its start.
    const bool read = blnSiteIcons && clsSiteIcons::NeedsFetch(clsSiteIcons::HostKey(strURL));
    cHTTP->blnReadHtmlPage = read;
    cHTTP->lngMaxBody = read ? clsSiteIcons::kMaxPageRead : 0;
}

void clsHTTPThread::NotePageIcon() {
    if (!cHTTP->blnReadHtmlPage)
        return;
    cHTTP->blnReadHtmlPage = false;
    cHTTP->lngMaxBody = 0;
    if (cHTTP->intHTTPResponse >= 200 && cHTTP->intHTTPResponse <= 299)
        clsSiteIcons::NotePage(cHTTP->strURL, cHTTP->baBody());
}

// ---------------------------------------------------------------------------------------------
// Checker

QString clsCheckLinks::QueueIcon(const QString& strURL, long lngStatus) {
    // Only a host that answered over HTTP is asked for its icon.
    if (!blnSiteIcons || m_stopped || lngStatus < 100 || lngStatus > 599)
        return QString();
    const QString key = clsSiteIcons::HostKey(strURL);
    if (key.isEmpty() || m_iconHosts.contains(key))
        return QString();
    m_iconHosts.insert(key);
    if (!clsSiteIcons::BeginFetch(key))
        return QString();
    const QString iconURL = clsSiteIcons::FetchURLFor(strURL);
    const QString hostKey = HostKeyOf(iconURL);
    if (iconURL.isEmpty() || hostKey.isEmpty()) {
        clsSiteIcons::AbandonFetch(key);
        return QString();
    }
    m_iconFetching.insert(key);
    HostQueue& host = m_hosts[hostKey];
    // Ahead of the host's links, under the place its first link holds among the hosts.
    host.items.push_front({kIconJob, iconURL, host.items.empty() ? ++m_seq : host.items.front().seq});
    ++m_queuedCount;
    ++m_iconQueued;
    ++m_iconJobs;
    UpdateReady(hostKey);
    return hostKey;
}

bool clsCheckLinks::GiveIcon(clsHTTPThread* slot, const QString& strHostKey) {
    // The slot that has just been answered by the host has a kept connection to it: the icon
    // goes over that one at once, instead of waiting for its turn among the hosts and then
    // perhaps opening a connection of its own.
    if (strHostKey.isEmpty())
        return false;
    const auto it = m_hosts.find(strHostKey);
    if (it == m_hosts.end() || it->items.empty() || it->items.front().id != kIconJob || !it->redirects.empty() ||
        it->active >= LimitOf(strHostKey))
        return false;
    const QueueItem item = it->items.front();
    it->items.pop_front();
    --m_queuedCount;
    --m_iconQueued;
    ++it->active;
    m_slotHost[size_t(slot->intThreadId)] = strHostKey;
    UpdateReady(strHostKey);
    slot->FetchIcon(item.url, clsSiteIcons::HostKey(item.url));
    return true;
}

void clsCheckLinks::OnIcon(clsHTTPThread* slot, const QString& strHostKey, int intStatus, const QByteArray& baBody,
                           bool blnTruncated) {
    m_iconFetching.remove(strHostKey);
    // Whatever the answer, the host is settled for the cache's time: a time-out or a refusal
    // is not asked again on every run.
    clsSiteIcons::FinishFetch(strHostKey, intStatus, baBody, blnTruncated);
    --m_iconJobs;
    const int id = slot->intThreadId;
    if (id >= 0 && size_t(id) < m_slots.size()) {
        ReleaseHost(id);
        if (!GiveNext(slot)) {
            if (m_queuedCount > 0)
                m_idleSlots.push_back(id);
            else
                ReleaseSlot(id);
        }
        FeedIdle();
    }
    CheckRunFinished();
}

void clsCheckLinks::DropQueuedIcons(const std::deque<QueueItem>& items) {
    for (const QueueItem& item : items) {
        if (item.id != kIconJob)
            continue;
        const QString key = clsSiteIcons::HostKey(item.url);
        clsSiteIcons::AbandonFetch(key);
        m_iconFetching.remove(key);
        m_iconHosts.remove(key);
        --m_iconQueued;
        --m_iconJobs;
    }
}

void clsCheckLinks::CheckRunFinished() {
    if (m_runFinished || m_iconJobs > 0)
        return;
    if (m_checked < m_total && !(m_stopped && intRunningSlots() == 0))
        return;
    m_runFinished = true;
    Q_EMIT RunFinished();
}
