/*
 * Keeps one PNG icon per host in a cache folder, and an empty ".none" marker file for a host found
 * to have no icon, and answers whether a host has an icon and where it is. Every function shares
 * one process-wide State: the folder, a byte count held against the cap, the hosts with an icon,
 * the hosts being fetched, icon addresses named by pages, and built data: URIs. A caller turns a
 * URL into a key with HostKey, claims it with BeginFetch, fetches FetchURLFor and hands the answer
 * to FinishFetch. FinishFetch stores the image or a marker, emits IconChanged and trims the
 * folder. The folder is listed once, on the first query after Reset.
 */
#include "net/clsSiteIcons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace {

// Process-wide bookkeeping for the cache. Reset empties it, and the next query lists the folder
// again.
struct State {
    QString dir;
    qint64 cap = clsSiteIcons::kDefaultCacheCap;
    bool scanned = false;
    // Host keys that have a .png file, filled by scan and kept in step by FinishFetch and Trim.
    QSet<QString> present;
    // Bytes the folder holds by our count; a ".none" file counts as kMarkerBytes, so that a
    // folder of hosts without icons is capped as well.
    qint64 size = 0;
    // Keys between BeginFetch and FinishFetch or AbandonFetch. NeedsFetch refuses these, so each
    // host has at most one fetch in flight.
    QSet<QString> fetching;
    // Host key mapped to the icon address that a page of that host named.
    QHash<QString, QString> pageIcons;
    // Built data: URIs keyed "hostkey/side", cleared whenever an icon is written, removed or
    // replaced by a marker.
    QHash<QString, QString> dataURIs;
};

constexpr qint64 kMarkerBytes = 256;

State& state() {
    static State s;
    return s;
}

QString pngPath(const QString& key) {
    return clsSiteIcons::CacheDir() + QLatin1Char('/') + key + QStringLiteral(".png");
}

QString markerPath(const QString& key) {
    return clsSiteIcons::CacheDir() + QLatin1Char('/') + key + QStringLiteral(".none");
}

// A marker counts as kMarkerBytes whatever its real size on disk.
qint64 countedSize(const QFileInfo& info) {
    return info.suffix() == QLatin1String("none") ? kMarkerBytes : info.size();
}

// Reads the folder once: which hosts have icons and how much it holds.
void scan() {
    State& s = state();
    if (s.scanned)
        return;
    // Marked before listing, so a folder that cannot be read is not listed again until Reset.
    s.scanned = true;
    s.present.clear();
    s.size = 0;
    const QFileInfoList files = QDir(clsSiteIcons::CacheDir())
                                    .entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.none")}, QDir::Files);
    for (const QFileInfo& info : files) {
        s.size += countedSize(info);
        if (info.suffix() == QLatin1String("png"))
            s.present.insert(info.completeBaseName());
    }
}

// A file is fresh while it is younger than kMaxAgeDays days, compared in milliseconds. A missing
// file or an invalid time counts as stale.
bool fresh(const QString& path, const QDateTime& now) {
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QDateTime modified = info.lastModified();
    return modified.isValid() && modified.msecsTo(now) < qint64(clsSiteIcons::kMaxAgeDays) * 24 * 3600 * 1000;
}

void removeFile(const QString& path) {
    const QFileInfo info(path);
    // The count drops only when the file was really removed, so it stays in line with the disk.
    if (info.exists() && QFile::remove(path))
        state().size -= countedSize(info);
}

// The parts of an http(s) address that tell its host.
struct Authority {
    bool https = false;
    QString host; // lower case, international names in their ASCII form, no brackets
    QString port; // digits without leading zeros; "" for the scheme's own
    bool ipv6 = false;
};

// Letters are allowed anywhere, and digits and "+-." after the first character, as in a URL
// scheme.
bool isSchemeChar(QChar c, bool first) {
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
        return true;
    return !first && ((u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.');
}

bool parseAuthority(const QString& strURL, Authority* out) {
    QStringView u = QStringView(strURL).trimmed();
    qsizetype start = 0;
    const qsizetype sep = u.indexOf(u"://");
    // sep > 0 requires a non-empty scheme. Only http and https are accepted; any other scheme
    // refuses the URL.
    if (sep > 0) {
        const QStringView scheme = u.left(sep);
        if (scheme.compare(u"http", Qt::CaseInsensitive) == 0)
            out->https = false;
        else if (scheme.compare(u"https", Qt::CaseInsensitive) == 0)
            out->https = true;
        else
            return false;
        start = sep + 3;
    } else {
        // "mailto:x", "javascript:x", "data:x": a scheme without slashes. "host:8080/x" is a port.
        const qsizetype colon = u.indexOf(QLatin1Char(':'));
        // "mailto:x" is refused because its prefix is a scheme and no digit follows the colon.
        // "host:8080/x" has a digit after the colon and is parsed as host and port.
        if (colon > 0) {
            bool scheme = true;
            for (qsizetype i = 0; i < colon && scheme; ++i)
                scheme = isSchemeChar(u.at(i), i == 0);
            const bool portFollows = colon + 1 < u.size() && u.at(colon + 1).isDigit();
            if (scheme && !portFollows)
                return false;
        }
    }
    qsizetype end = u.size();
    // The authority ends at the first "/", "?", "#" or backslash, and otherwise runs to the end.
    for (qsizetype i = start; i < u.size(); ++i) {
        const char16_t c = u.at(i).unicode();
        if (c == '/' || c == '?' || c == '#' || c == '\\') {
            end = i;
            break;
        }
    }
    QStringView auth = u.mid(start, end - start);
    // lastIndexOf drops user information even when it holds "@" itself, so "a@b@h" gives "h".
    const qsizetype at = auth.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        auth = auth.mid(at + 1);
    QStringView host;
    QStringView port;
    // A bracketed IPv6 literal may only be followed by ":port", and anything else refuses the URL.
    // "[::1]:8080" gives host "::1" and port "8080".
    if (auth.startsWith(QLatin1Char('['))) {
        const qsizetype close = auth.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = auth.mid(1, close - 1);
        const QStringView rest = auth.mid(close + 1);
        if (rest.startsWith(QLatin1Char(':')))
            port = rest.mid(1);
        else if (!rest.isEmpty())
            return false;
        out->ipv6 = true;
    } else {
        const qsizetype colon = auth.lastIndexOf(QLatin1Char(':'));
        // Otherwise the last colon splits off the port, so "h:8080" gives "h" and "8080".
        host = colon >= 0 ? auth.left(colon) : auth;
        if (colon >= 0)
            port = auth.mid(colon + 1);
    }
    QString h = host.toString().toLower();
    // Trailing dots go, so "h." and "h" share one key. A host made only of dots ends up empty and
    // is refused.
    while (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    if (h.isEmpty())
        return false;
    bool ascii = true;
    for (const QChar c : h)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii) {
        // A non-ASCII name is converted with QUrl::toAce. A name it cannot convert comes back
        // empty, and the URL is refused.
        h = QString::fromLatin1(QUrl::toAce(h));
        if (h.isEmpty())
            return false;
    }
    QString p;
    // A port must be all digits. Leading zeros are dropped, so "0443" becomes "443".
    for (const QChar c : port) {
        if (!c.isDigit())
            return false;
        if (!(p.isEmpty() && c == QLatin1Char('0')))
            p += c;
    }
    if (p == (out->https ? QLatin1String("443") : QLatin1String("80")))
        p.clear();
    out->host = h;
    out->port = p;
    return true;
}

} // namespace

QString clsSiteIcons::CacheDir() {
    State& s = state();
    // The default folder lies under the platform's generic cache location.
    if (s.dir.isEmpty())
        s.dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/LKH3/icons");
    return s.dir;
}

void clsSiteIcons::setCacheDir(const QString& strDir) {
    // Reset clears dir, so it must run before the new folder is set.
    Reset();
    state().dir = strDir;
}

void clsSiteIcons::setCacheCap(qint64 lngBytes) {
    state().cap = lngBytes;
}

qint64 clsSiteIcons::lngCacheCap() {
    return state().cap;
}

void clsSiteIcons::Reset() {
    State& s = state();
    s.dir.clear();
    s.scanned = false;
    s.present.clear();
    s.size = 0;
    s.fetching.clear();
    s.pageIcons.clear();
    s.dataURIs.clear();
}

QString clsSiteIcons::HostKey(const QString& strURL) {
    Authority a;
    if (!parseAuthority(strURL, &a))
        return QString();
    QString key = a.port.isEmpty() ? a.host : a.host + QLatin1Char('_') + a.port;
    // The key is a file name inside the cache folder: nothing but a plain name may come out.
    for (QChar& c : key) {
        const char16_t u = c.unicode();
        // Every other character becomes "_", such as the colons of an IPv6 address: "::1" gives
        // "__1".
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.'))
            c = QLatin1Char('_');
    }
    // A leading dot would make a hidden file name.
    if (key.startsWith(QLatin1Char('.')))
        key[0] = QLatin1Char('_');
    // Keys longer than 200 characters are refused.
    if (key.size() > 200)
        return QString();
    return key;
}

QString clsSiteIcons::FaviconURL(const QString& strURL) {
    Authority a;
    if (!parseAuthority(strURL, &a))
        return QString();
    // Brackets are put back for IPv6. The port appears only when it is not the scheme's own, which
    // parseAuthority has already cleared.
    const QString host = a.ipv6 ? QLatin1Char('[') + a.host + QLatin1Char(']') : a.host;
    return (a.https ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
           (a.port.isEmpty() ? QString() : QLatin1Char(':') + a.port) + QStringLiteral("/favicon.ico");
}

QString clsSiteIcons::IconURLFromPage(const QString& strPageURL, const QByteArray& baHTML) {
    // A page whose address gives no host key is not searched.
    const QString pageKey = HostKey(strPageURL);
    if (pageKey.isEmpty())
        return QString();
    // Only the first kMaxPageRead bytes are searched.
    const QString html = QString::fromUtf8(baHTML.left(kMaxPageRead));
    static const QRegularExpression linkTag(QStringLiteral("<link\\b([^>]*)>"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Values may be double-quoted, single-quoted or bare. Only one of captures 2 to 4 takes part
    // in a match, so joining the three gives the value.
    static const QRegularExpression attribute(
        QStringLiteral("([A-Za-z-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
    QString base = strPageURL.trimmed();
    // A page address without a scheme is resolved as http.
    if (!base.contains(QLatin1String("://")))
        base.prepend(QStringLiteral("http://"));
    for (auto tags = linkTag.globalMatch(html); tags.hasNext();) {
        const QString attrs = tags.next().captured(1);
        QString rel;
        QString href;
        bool hasHref = false;
        for (auto it = attribute.globalMatch(attrs); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(1).toLower();
            const QString value = m.captured(2) + m.captured(3) + m.captured(4);
            if (name == QLatin1String("rel"))
                rel = value.toLower();
            else if (name == QLatin1String("href")) {
                href = value;
                hasHref = true;
            }
        }
        // rel must contain the whole token "icon": "shortcut icon" matches and "apple-touch-icon"
        // does not.
        if (!hasHref || !rel.split(QRegularExpression(QStringLiteral("\\s+"))).contains(QLatin1String("icon")))
            continue;
        // Escaped ampersands are turned back before resolving, so "a?x=1&amp;y=2" becomes
        // "a?x=1&y=2".
        href = href.trimmed().replace(QLatin1String("&amp;"), QLatin1String("&"));
        const QUrl resolved = QUrl(base).resolved(QUrl(href));
        const QString scheme = resolved.scheme().toLower();
        // data: icons and icons on other hosts are not taken: an icon is only ever asked of the
        // host it stands for.
        if (!resolved.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            continue;
        const QString url = resolved.toString(QUrl::FullyEncoded);
        if (HostKey(url) != pageKey)
            continue;
        // The first link tag that qualifies wins; later ones are not looked at.
        return url;
    }
    return QString();
}

bool clsSiteIcons::AnyIcons() {
    scan();
    // Fetches still in flight count as well as stored icons.
    return !state().present.isEmpty() || !state().fetching.isEmpty();
}

bool clsSiteIcons::HasIcon(const QString& strHostKey) {
    if (strHostKey.isEmpty())
        return false;
    scan();
    // Answers from the scanned set, not the disk, so a file removed by other means still counts
    // until the next scan.
    return state().present.contains(strHostKey);
}

QString clsSiteIcons::IconPath(const QString& strHostKey) {
    return HasIcon(strHostKey) ? pngPath(strHostKey) : QString();
}

QImage clsSiteIcons::Icon(const QString& strHostKey) {
    if (!HasIcon(strHostKey))
        return QImage();
    // Read back from the PNG that FinishFetch wrote. A file that cannot be read gives a null
    // image.
    QImage image(pngPath(strHostKey), "PNG");
    return image;
}

bool clsSiteIcons::NeedsFetch(const QString& strHostKey, const QDateTime& now) {
    if (strHostKey.isEmpty() || state().fetching.contains(strHostKey))
        return false;
    // A host is fetched only when neither its icon nor its marker is fresh. A fresh marker holds
    // off a host without an icon until the marker ages out.
    return !fresh(pngPath(strHostKey), now) && !fresh(markerPath(strHostKey), now);
}

bool clsSiteIcons::BeginFetch(const QString& strHostKey) {
    // NeedsFetch already refuses keys in flight, so of two calls for one key only the first
    // returns true.
    if (!NeedsFetch(strHostKey))
        return false;
    state().fetching.insert(strHostKey);
    return true;
}

bool clsSiteIcons::IsFetching(const QString& strHostKey) {
    return state().fetching.contains(strHostKey);
}

void clsSiteIcons::AbandonFetch(const QString& strHostKey) {
    state().fetching.remove(strHostKey);
}

bool clsSiteIcons::FinishFetch(const QString& strHostKey, int intStatus, const QByteArray& baBody,
                               bool blnTruncated) {
    State& s = state();
    // The key leaves the fetching set first, on every path, the early return included.
    s.fetching.remove(strHostKey);
    if (strHostKey.isEmpty())
        return false;
    scan();
    QImage image;
    // Only a 2xx body that is not cut off and is at most kMaxDownload bytes is decoded; anything
    // else counts as no icon.
    if (intStatus >= 200 && intStatus <= 299 && !blnTruncated && baBody.size() <= kMaxDownload)
        image = DecodeIcon(baBody);
    QDir().mkpath(CacheDir());
    const bool had = s.present.contains(strHostKey);
    // Any built data: URI may be stale now.
    s.dataURIs.clear();
    if (image.isNull()) {
        // The host has no usable icon (any more): an old one goes, and the host is not asked
        // again before the time is up.
        removeFile(pngPath(strHostKey));
        s.present.remove(strHostKey);
        // The old marker goes through removeFile first, so its bytes are not counted twice when
        // the new one is written, and the new file carries a fresh time.
        removeFile(markerPath(strHostKey));
        QFile marker(markerPath(strHostKey));
        if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
            s.size += kMarkerBytes;
        marker.close();
        // IconChanged is emitted only when an icon disappears; replacing one marker with another
        // changes nothing to show.
        if (had)
            Q_EMIT Notifier()->IconChanged(strHostKey);
        Trim();
        return false;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The decoded image is stored re-encoded as PNG, whatever format it arrived in.
    image.save(&buffer, "PNG");
    const QFileInfo old(pngPath(strHostKey));
    const qint64 oldSize = old.exists() ? old.size() : 0;
    QSaveFile out(pngPath(strHostKey));
    // Unbuffered: a short write on a full disk must not be renamed into place as a cut-off picture.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(png) != png.size() || !out.commit())
        return false;
    // Only the difference from the replaced file is added: a 3000-byte PNG over a 1000-byte one
    // adds 2000.
    s.size += png.size() - oldSize;
    s.present.insert(strHostKey);
    removeFile(markerPath(strHostKey));
    Q_EMIT Notifier()->IconChanged(strHostKey);
    Trim();
    // The result says whether the icon is still present after Trim.
    return s.present.contains(strHostKey);
}

void clsSiteIcons::NotePage(const QString& strPageURL, const QByteArray& baHTML) {
    const QString key = HostKey(strPageURL);
    // The first page of a host that names an icon wins, and later pages of that host are not
    // searched.
    if (key.isEmpty() || state().pageIcons.contains(key))
        return;
    const QString icon = IconURLFromPage(strPageURL, baHTML);
    if (!icon.isEmpty())
        state().pageIcons.insert(key, icon);
}

QString clsSiteIcons::FetchURLFor(const QString& strURL) {
    const QString icon = state().pageIcons.value(HostKey(strURL));
    // Without an icon address from a page, the host's /favicon.ico is asked for.
    return icon.isEmpty() ? FaviconURL(strURL) : icon;
}

QImage clsSiteIcons::DecodeIcon(const QByteArray& baData) {
    if (baData.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(baData);
    buffer.open(QIODevice::ReadOnly);
    // The allocation limit set below is in megabytes, as QImageReader takes it.
    QImageReader reader(&buffer);
    // A tiny file may claim a huge picture; no icon is worth more memory than this.
    reader.setAllocationLimit(16);
    if (!reader.canRead())
        return QImage();
    // An .ico holds several sizes: the largest that fits the cache, else the smallest above it.
    QImage best;
    // At most 16 images are read from a file that holds several.
    const int count = reader.imageCount() > 1 ? std::min(reader.imageCount(), 16) : 1;
    for (int i = 0; i < count; ++i) {
        // A frame that cannot be reached ends the loop, and one that cannot be read is skipped.
        if (count > 1 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        const int side = std::max(image.width(), image.height());
        const int bestSide = best.isNull() ? 0 : std::max(best.width(), best.height());
        // Among sides up to kMaxSide the largest wins, and such a side always beats one above
        // kMaxSide. When every side so far is above kMaxSide, the smallest wins.
        if (best.isNull() || (side <= kMaxSide && (bestSide > kMaxSide || side > bestSide)) ||
            (side > kMaxSide && bestSide > kMaxSide && side < bestSide))
            best = image;
    }
    if (best.isNull() || best.width() < 1 || best.height() < 1)
        return QImage();
    // A picture still larger than kMaxSide is scaled down, keeping its aspect ratio.
    if (best.width() > kMaxSide || best.height() > kMaxSide)
        best = best.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Every result comes back in the same pixel format.
    return best.convertToFormat(QImage::Format_ARGB32);
}

QString clsSiteIcons::DataURI(const QString& strHostKey, int intSide) {
    if (!HasIcon(strHostKey))
        return QString();
    State& s = state();
    // URIs are cached per key and side, so "h/32" and "h/16" are built separately.
    const QString cacheKey = strHostKey + QLatin1Char('/') + QString::number(intSide);
    const auto it = s.dataURIs.constFind(cacheKey);
    if (it != s.dataURIs.constEnd())
        return *it;
    QImage image = Icon(strHostKey);
    if (image.isNull())
        return QString();
    // Images are only scaled down, never up.
    if (image.width() > intSide || image.height() > intSide)
        image = image.scaled(intSide, intSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString uri = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    s.dataURIs.insert(cacheKey, uri);
    return uri;
}

clsSiteIconsNotifier* clsSiteIcons::Notifier() {
    // Lives as long as the process; views connect to it and go before it.
    static clsSiteIconsNotifier* notifier = new clsSiteIconsNotifier;
    return notifier;
}

void clsSiteIcons::Trim() {
    State& s = state();
    if (s.size <= s.cap)
        return;
    // Down to nine tenths, so that the folder is not listed again for every new icon.
    const qint64 target = s.cap / 10 * 9;
    // QDir::Time lists the newest first, so Reversed makes the oldest files go first.
    const QFileInfoList files = QDir(CacheDir()).entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.none")},
                                                               QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : files) {
        if (s.size <= target)
            break;
        // A file that cannot be removed is skipped and keeps counting toward the size.
        if (!QFile::remove(info.absoluteFilePath()))
            continue;
        s.size -= countedSize(info);
        if (info.suffix() == QLatin1String("png")) {
            const QString key = info.completeBaseName();
            s.present.remove(key);
            // Clearing every data: URI here drops any built from the removed icon.
            s.dataURIs.clear();
            Q_EMIT Notifier()->IconChanged(key);
        }
    }
}
