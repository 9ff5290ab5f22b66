#pragma once
// The per-user cache of site icons: one PNG of at most 64x64 pixels per host under the user's
// cache folder (LKH3/icons), kept for 30 days, the whole folder held under a size cap with the
// oldest files going first. The link checker fills it (one request per host); the tree, the tray
// menu and the HTML export read it. A host whose icon could not be had leaves an empty ".none"
// file, so that it is not asked again before the 30 days are up either.
//
// Everything here runs on the thread of the event loop; the state in memory (which hosts have
// an icon, which are being fetched) is shared by every checker of the process.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

class QImage;

// Raises IconChanged when a host's icon was stored or dropped, for views that show it.
class clsSiteIconsNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void IconChanged(const QString& strHostKey);
};

class clsSiteIcons {
public:
    static constexpr int kMaxSide = 64;
    // A download larger than this is no icon.
    static constexpr qint64 kMaxDownload = 256 * 1024;
    // The part of a page read for its <link rel="icon">: the head of any sane page fits in it.
    static constexpr qint64 kMaxPageRead = 64 * 1024;
    static constexpr qint64 kDefaultCacheCap = 20 * 1024 * 1024;
    static constexpr int kMaxAgeDays = 30;

    // The cache folder; the user's cache location unless a test set another.
    static QString CacheDir();
    static void setCacheDir(const QString& strDir);
    static void setCacheCap(qint64 lngBytes);
    static qint64 lngCacheCap();
    // Forgets what is known in memory about the folder (it is read again on next use).
    static void Reset();

    // The file name (without extension) that stands for the host of an http(s) address: the
    // host in lower case, its port after "_" when it is not the scheme's own, every character
    // but letters, digits, "-" and "." replaced by "_", never starting with a dot. "" for
    // addresses of other schemes and for those without a host. Fast enough for every row of a
    // large tree.
    static QString HostKey(const QString& strURL);
    // "scheme://host[:port]/favicon.ico" of an http(s) address; "" for others.
    static QString FaviconURL(const QString& strURL);
    // The address of the page's <link rel="icon">, resolved against the page; "" when the page
    // names none, or only one on another host or not over http(s).
    static QString IconURLFromPage(const QString& strPageURL, const QByteArray& baHTML);

    // Whether any host has an icon or is being fetched (a tree without needs no addresses).
    static bool AnyIcons();
    // Whether the host has an icon in the cache (of any age).
    static bool HasIcon(const QString& strHostKey);
    static QString IconPath(const QString& strHostKey);
    // The cached icon; a null image when there is none.
    static QImage Icon(const QString& strHostKey);

    // Whether the host's icon should be fetched: no fresh icon or ".none" and no fetch running.
    static bool NeedsFetch(const QString& strHostKey, const QDateTime& now = QDateTime::currentDateTime());
    // Marks the host as being fetched; false when it needs no fetch (see NeedsFetch).
    static bool BeginFetch(const QString& strHostKey);
    static bool IsFetching(const QString& strHostKey);
    // The fetch ended without an answer (time-out, stop): nothing is written, a later run tries again.
    static void AbandonFetch(const QString& strHostKey);
    // The fetch ended with an HTTP answer: a 2xx body that is a readable image of at most
    // kMaxDownload bytes is stored; anything else drops an older icon and leaves ".none".
    // True when an icon was stored.
    static bool FinishFetch(const QString& strHostKey, int intStatus, const QByteArray& baBody, bool blnTruncated);

    // A page that was read anyway names its icon: the host's next fetch asks for that one.
    static void NotePage(const QString& strPageURL, const QByteArray& baHTML);
    // The address a fetch for the host of strURL asks: the icon its page named, else /favicon.ico.
    static QString FetchURLFor(const QString& strURL);

    // The image of an icon file's bytes, at most kMaxSide on each side; null when the bytes are
    // no readable image.
    static QImage DecodeIcon(const QByteArray& baData);
    // The icon as a data: address of a PNG of intSide pixels at most, for pages that must stand
    // alone; "" when the host has none.
    static QString DataURI(const QString& strHostKey, int intSide = 16);

    static clsSiteIconsNotifier* Notifier();

private:
    static void Trim();
};
