/*
 * Fetch queues the checkable bookmarks together with their store and its file name, and Next
 * downloads the front item through a single clsHTTP. OnFinished either follows a redirect by
 * updating that same item and downloading again, or removes it, takes the title from a 2xx body
 * and writes it to the store. The item in flight stays at the front of the queue until its answer
 * is handled, while Fetch only appends behind it. Each following step is posted to the event loop
 * rather than called from inside the answer's handling.
 */
#include "net/clsTitleFetcher.h"

#include "exchange/modExchangeText.h"
#include "net/clsCheckLinks.h"
#include "net/clsHTTP.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {
constexpr int kTitleLength = 255;

// The charset a page names in its header or in a meta element, "" when none.
QString CharsetOf(const QByteArray& body, const QString& strHeader) {
    // The multiline anchor finds a content-type line anywhere in the header text, with or without
    // quotes around the value, so "Content-Type: text/html; charset=\"ISO-8859-1\"" yields
    // ISO-8859-1.
    static const QRegularExpression inHeader(QStringLiteral("^content-type:[^\\r\\n]*charset=\"?([A-Za-z0-9._:-]+)"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::MultilineOption);
    QRegularExpressionMatch m = inHeader.match(strHeader);
    if (m.hasMatch())
        return m.captured(1);
    static const QRegularExpression inMeta(QStringLiteral("<meta[^>]*charset=[\"']?([A-Za-z0-9._:-]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Only the first 4096 bytes are searched for a meta charset, read as Latin-1 so that every
    // byte maps to one character.
    m = inMeta.match(QString::fromLatin1(body.left(4096)));
    return m.hasMatch() ? m.captured(1) : QString();
}

// A title is one line of plain text: control characters that references spelled out count as
// white space, like the line breaks of the element itself.
QString WithoutControls(QString text) {
    // Replaces the C0 range (tab, CR and LF included) and 0x7F to 0x9F with spaces, which
    // simplified later collapses.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = QLatin1Char(' ');
    return text;
}
} // namespace

clsTitleFetcher::clsTitleFetcher(QObject* parent) : QObject(parent), m_http(new clsHTTP(this)) {
    m_http->lngTimeout = kTimeoutSeconds;
    // The overall limit is twice kTimeoutSeconds, so 30 while that constant is 15.
    m_http->lngOverallLimit = kTimeoutSeconds * 2;
    m_http->lngMaxBody = kMaxBody;
    m_http->blnFinishAfterFirstData = false;
    connect(m_http, &clsHTTP::Finished, this, &clsTitleFetcher::OnFinished);
}

clsTitleFetcher::~clsTitleFetcher() = default;

bool clsTitleFetcher::Busy() const {
    return m_running || !m_queue.isEmpty();
}

void clsTitleFetcher::Fetch(clsStore* store, const QList<QPair<long, QString>>& items) {
    // Without a store or an open database nothing is queued and no chain is started.
    if (!store || !store->db())
        return;
    // The file name is kept so that OnFinished can tell whether the store still has the same file
    // open before it writes.
    const QString file = store->cDatabaseBase().strFilename();
    for (const auto& [id, url] : items) {
        if (!clsHTTPThread::IsCheckable(url))
            continue;
        Item item;
        item.store = store;
        item.strFile = file;
        item.lngId = id;
        item.strURL = url;
        // An address without a scheme is requested over http, while strURL keeps the text as
        // given, because the UPDATE compares the title against it.
        item.strCurrent = clsHTTPThread::SchemeOf(url).isEmpty() ? QStringLiteral("http://") + url : url;
        m_queue << item;
    }
    // A chain that is already running reaches the new items through Next, so only an idle fetcher
    // starts one here.
    if (!m_running)
        Next();
}

void clsTitleFetcher::Next() {
    if (m_queue.isEmpty()) {
        m_running = false;
        Q_EMIT Idle();
        return;
    }
    m_running = true;
    // The item stays at the front of the queue and is removed only once its answer has been
    // handled.
    m_http->Download(m_queue.constFirst().strCurrent);
}

void clsTitleFetcher::OnFinished() {
    if (m_queue.isEmpty()) {
        m_running = false;
        return;
    }
    Item& item = m_queue.first();
    const int status = m_http->intHTTPResponse;
    // A 3xx answer with redirects to spare moves the same item on to the target. A non-http(s)
    // target, or a sixth redirect (intRedirects already 5), falls through and ends the item
    // without a title, since its status is not 2xx.
    if (status >= 300 && status < 400 && item.intRedirects < kMaxRedirects) {
        const QString next = clsHTTPThread::RedirectTarget(item.strCurrent, m_http->strHeader);
        const QString scheme = clsHTTPThread::SchemeOf(next);
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            ++item.intRedirects;
            item.strCurrent = next;
            // Leaves the answer's own handling before the next request starts on the engine.
            QMetaObject::invokeMethod(this, &clsTitleFetcher::Next, Qt::QueuedConnection);
            return;
        }
    }
    const Item done = m_queue.takeFirst();
    // A non-2xx answer gives an empty title, so nothing is written for it.
    const QString title = status >= 200 && status < 300 ? TitleOfPage(m_http->baBody(), m_http->strHeader) : QString();
    // The store may have been closed or replaced by another file meanwhile.
    if (!title.isEmpty() && done.store->db() && done.store->cDatabaseBase().strFilename() == done.strFile) {
        bool written = false;
        try {
            auto trans = done.store->db()->BeginTrans();
            // Matching Titel against the address cut to 255 characters makes the write hit only a
            // bookmark whose title is still its address; a title the user has changed matches no
            // row.
            done.store->db()->Execute(QStringLiteral("UPDATE Favoriten SET Titel=? WHERE Id=? AND Titel=?"),
                                      {title, qlonglong(done.lngId), done.strURL.left(kTitleLength)});
            // Changes counts the rows the UPDATE hit, so the signal follows only a real write.
            written = done.store->db()->Changes() > 0;
            trans->Commit();
        } catch (const DbError&) {
            written = false;
        }
        if (written)
            Q_EMIT TitleFetched(done.lngId, title);
    }
    QMetaObject::invokeMethod(this, &clsTitleFetcher::Next, Qt::QueuedConnection);
}

QString clsTitleFetcher::TitleOfPage(const QByteArray& body, const QString& strHeader) {
    QString text;
    const QString charset = CharsetOf(body, strHeader);
    // A page that names no charset is decoded as UTF-8.
    const QByteArray name = charset.isEmpty() ? QByteArrayLiteral("UTF-8") : charset.toLatin1();
    QStringDecoder decoder(name.constData());
    if (decoder.isValid()) {
        text = decoder.decode(body);
        // A page that calls itself UTF-8 (or names nothing) but is not: read as Windows-1252.
        if (decoder.hasError())
            text = QStringDecoder(QStringDecoder::Latin1).decode(body);
    } else {
        // A charset name the decoder does not know is read as Latin-1.
        text = QString::fromLatin1(body);
    }
    // The lazy, dot-all pattern takes the first <title> with or without attributes, up to its
    // first closing tag, across line breaks. <titlex> is not matched, because attributes must
    // follow white space.
    static const QRegularExpression element(QStringLiteral("<title(?:\\s[^>]*)?>(.*?)</title\\s*>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = element.match(text);
    if (!m.hasMatch())
        return QString();
    // Pages name their characters as bookmark files do: the same decoder reads both.
    return WithoutControls(DecodeEntities(m.captured(1))).simplified().left(kTitleLength);
}
