/*
 * Turns clipboard content into a list of addresses and back. Lines are checked one at a time by
 * AddressOfLine and counted when rejected. AddAddressBookmarks writes the accepted ones in one
 * transaction, and EntriesMimeData reads bookmarks from the store to build drag data.
 * IgnoredLinesText phrases the rejected count for the user.
 */
#include "tree/modAddresses.h"

#include "core/modFunctions.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

namespace {
// The store keeps titles of at most this many characters.
constexpr int kTitleLength = 255;

// An address as typed in a line: one of the watched beginnings, nothing blank inside, and a
// host that Qt can read.
QString AddressOfLine(const QString& line) {
    static const QRegularExpression blank(QStringLiteral("\\s"));
    if (!IsURL(line) || line.contains(blank))
        return QString();
    const QString full =
        line.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ? QStringLiteral("http://") + line : line;
    const QUrl url(full, QUrl::StrictMode);
    // A line that parses but has no host is dropped too.
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    return full;
}
} // namespace

PastedAddresses AddressesFromText(const QString& strText) {
    PastedAddresses out;
    // "\r\n" is tried first so that one Windows line break does not count as two; "a\r\nb" gives
    // "a" and "b".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    for (const QString& raw : strText.split(lineBreak)) {
        const QString line = raw.trimmed();
        // Blank lines are skipped without raising intIgnored.
        if (line.isEmpty())
            continue;
        const QString address = AddressOfLine(line);
        if (address.isEmpty())
            ++out.intIgnored;
        else
            out.urls << address;
    }
    return out;
}

PastedAddresses AddressesFromMime(const QMimeData* data) {
    if (!data)
        return {};
    if (data->hasFormat(QStringLiteral("text/uri-list"))) {
        // The list as sent: QMimeData::urls() drops what it cannot read without saying so.
        PastedAddresses out;
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
        for (const QString& raw :
             QString::fromUtf8(data->data(QStringLiteral("text/uri-list"))).split(lineBreak, Qt::SkipEmptyParts)) {
            const QString line = raw.trimmed();
            // Lines starting with '#' are comments in a URI list and count neither way.
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QString address = AddressOfLine(line);
            if (address.isEmpty())
                ++out.intIgnored;
            else
                out.urls << address;
        }
        // A list that yields no address falls back to the plain text when there is one. Its
        // ignored count is then dropped, since the text is parsed from scratch.
        if (!out.urls.isEmpty() || !data->hasText())
            return out;
    }
    return data->hasText() ? AddressesFromText(data->text()) : PastedAddresses{};
}

QList<long> AddAddressBookmarks(clsStore* store, long lngFolder, const QStringList& urls) {
    QList<long> ids;
    // A missing store or database, a folder id of 0 or less, or no addresses gives an empty list
    // and writes nothing.
    if (!store || !store->db() || lngFolder <= 0 || urls.isEmpty())
        return ids;
    auto trans = store->db()->BeginTrans();
    for (const QString& url : urls)
        ids << store->cDatabaseData().AddFileToDb(lngFolder, url.left(kTitleLength), url, QString(), QString(), 0, true,
                                                  false);
    trans->Commit();
    return ids;
}

QMimeData* EntriesMimeData(clsStore* store, const QList<long>& ids) {
    auto* data = new QMimeData;
    if (!store || !store->db())
        return data;
    QList<QUrl> urls;
    QStringList plain;
    QString moz;
    for (long id : ids) {
        // Ordner=0 keeps folders out; an id that is missing or is a folder adds nothing.
        const auto rs = store->db()->OpenRecordset(
            QStringLiteral("SELECT URL, Titel FROM Favoriten WHERE Id=? AND Ordner=0"), {qlonglong(id)});
        if (rs->EOF_())
            continue;
        const QString address = rs->Field(0).toString().trimmed();
        const QString title = rs->Field(1).toString();
        rs->Close();
        if (address.isEmpty())
            continue;
        urls << QUrl::fromUserInput(address);
        plain << address;
        if (!moz.isEmpty())
            moz += QLatin1Char('\n');
        // Address and title on lines of their own: a line break in a title would end it early.
        moz += address + QLatin1Char('\n') +
               QString(title).replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
    }
    if (urls.isEmpty())
        return data;
    data->setUrls(urls);
    data->setText(plain.join(QLatin1Char('\n')));
    // The raw bytes of the UTF-16 string, two per character with no byte order mark: "a" becomes 2
    // bytes.
    QByteArray utf16(reinterpret_cast<const char*>(moz.utf16()), moz.size() * 2);
    data->setData(QStringLiteral("text/x-moz-url"), utf16);
    return data;
}

// Exactly 1 gets the singular sentence; every other count, 0 included, gets the plural with the
// number.
QString IgnoredLinesText(int intIgnored) {
    return intIgnored == 1 ? QStringLiteral("Eine Zeile der Zwischenablage ist keine Adresse und wurde übergangen.")
                           : QStringLiteral("%1 Zeilen der Zwischenablage sind keine Adressen und wurden übergangen.")
                                 .arg(intIgnored);
}
