#pragma once
// Fetches the <title> of new bookmarks' pages in the background, one page at a time, and writes
// it over the bookmark's title while that is still the address it was given (a title the user
// typed meanwhile stays). Follows up to five redirects over http and https; reads at most
// kMaxBody bytes of a page. Pages without a title, other schemes and failures leave the
// bookmark as it is.
//
//   auto* fetcher = new clsTitleFetcher(this);
//   connect(fetcher, &clsTitleFetcher::TitleFetched, ...);   // (id, title) after the write
//   fetcher->Fetch(store, {{id, url}, ...});

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class clsHTTP;
class clsStore;

class clsTitleFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBody = 256 * 1024;
    static constexpr int kMaxRedirects = 5;
    static constexpr qint64 kTimeoutSeconds = 15;

    explicit clsTitleFetcher(QObject* parent = nullptr);
    ~clsTitleFetcher() override;

    // Queues bookmarks (id, address) of the store; the store must outlive the fetcher's work or
    // be closed, which the fetcher notices before each write.
    void Fetch(clsStore* store, const QList<QPair<long, QString>>& items);
    bool Busy() const;

    // The title of a page: the first <title> element's text with character references decoded
    // and white space collapsed, at most 255 characters; "" when there is none.
    static QString TitleOfPage(const QByteArray& body, const QString& strHeader);

Q_SIGNALS:
    void TitleFetched(long lngId, const QString& strTitle);
    // The queue is empty.
    void Idle();

private:
    struct Item {
        clsStore* store = nullptr;
        QString strFile;
        long lngId = 0;
        QString strURL;
        QString strCurrent;
        int intRedirects = 0;
    };
    void Next();
    void OnFinished();

    clsHTTP* m_http = nullptr;
    QList<Item> m_queue;
    bool m_running = false;
};
