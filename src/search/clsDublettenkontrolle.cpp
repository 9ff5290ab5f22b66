#include "search/clsDublettenkontrolle.h"

#include "core/modHugePages.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Entries in the trash (at any depth below it) were thrown away on purpose: they are neither
// listed nor moved back out. UNION ends even on a parent chain that loops in a damaged store.
// The rows are sorted by the program (Rows::before).
const QString kSelectBookmarks = QStringLiteral(
    "WITH RECURSIVE intrash(id) AS (SELECT Id FROM Favoriten WHERE Trash<>0 UNION "
    "SELECT f.Id FROM Favoriten f JOIN intrash ON f.Parent=intrash.id) "
    "SELECT Id,Titel,URL FROM Favoriten WHERE Ordner=0 AND URL<>'' AND Id NOT IN (SELECT id FROM intrash)");

// The port a scheme uses when none is given.
QString defaultPort(const QString& scheme) {
    if (scheme == QLatin1String("http"))
        return QStringLiteral("80");
    if (scheme == QLatin1String("https"))
        return QStringLiteral("443");
    if (scheme == QLatin1String("ftp"))
        return QStringLiteral("21");
    return QString();
}

bool urlIsMemo(clsDbDatabase* db) {
    try {
        return db->Field(QStringLiteral("Favoriten"), QStringLiteral("URL")).type == DbType::Memo;
    } catch (const DbError& e) {
        if (e.number() == DbErr::ItemNotFound)
            return false;
        throw;
    }
}
} // namespace

clsDublettenkontrolle::clsDublettenkontrolle(clsStore* store, QObject* parent) : QObject(parent), m_store(store) {}

clsStore* clsDublettenkontrolle::store() const {
    return m_store ? m_store : MainStore();
}

void clsDublettenkontrolle::CheckExact(long lngMoveToFolder) {
    Check(Mode::Exact, lngMoveToFolder);
}

void clsDublettenkontrolle::CheckNurOrdner(long lngMoveToFolder) {
    Check(Mode::Path, lngMoveToFolder);
}

QString clsDublettenkontrolle::PathValue(const QString& strURL) {
    QString t = strURL;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    t = t.trimmed();
    if (t.endsWith(QLatin1Char('/')))
        t.chop(1);
    // Any "scheme://" counts, not only http and ftp: otherwise every host-only https address
    // would share the value "https:/".
    const bool withScheme = t.contains(QLatin1String("://"));
    const bool trailing = t.endsWith(QLatin1Char('/'));
    const qsizetype expected = (withScheme ? 2 : 0) + (trailing ? 1 : 0);
    if (t.count(QLatin1Char('/')) == expected)
        return t;
    const qsizetype last = t.lastIndexOf(QLatin1Char('/'));
    if (last >= 0 && t.mid(last + 1).contains(QLatin1Char('.')))
        return t.left(last);
    return t;
}

void clsDublettenkontrolle::CheckSimilar(long lngMoveToFolder, bool blnLoose) {
    Check(blnLoose ? Mode::SimilarLoose : Mode::Similar, lngMoveToFolder);
}

QString clsDublettenkontrolle::SimilarValue(const QString& strURL, bool blnLoose) {
    // Views into the address; the value is put together once at the end.
    QStringView t = QStringView(strURL).trimmed();
    const qsizetype hash = t.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        t = t.left(hash);
    // "scheme://": a letter, then letters, digits, "+", "-" or ".".
    const auto schemeChar = [&t](qsizetype i) {
        const char16_t c = t.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        return letter || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
    };
    qsizetype colon = 0;
    while (colon < t.size() && schemeChar(colon))
        ++colon;
    QString out;
    out.reserve(t.size());
    QStringView rest = t;
    if (colon > 0 && t.mid(colon).startsWith(QLatin1String("://"))) {
        QString scheme = t.left(colon).toString().toLower();
        const qsizetype start = colon + 3;
        qsizetype end = start;
        while (end < t.size() && t.at(end) != QLatin1Char('/') && t.at(end) != QLatin1Char('?'))
            ++end;
        const QStringView authority = t.mid(start, end - start);
        rest = t.mid(end);
        // Only the host is compared without letter case; a user name may mean something.
        const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        const QStringView user = authority.left(at + 1);
        QStringView host = authority.mid(at + 1);
        const qsizetype portColon = host.lastIndexOf(QLatin1Char(':'));
        if (portColon >= 0 && !host.mid(portColon).contains(QLatin1Char(']'))) {
            const QStringView port = host.mid(portColon + 1);
            if (port.isEmpty() || port == defaultPort(scheme))
                host = host.left(portColon);
        }
        if (blnLoose) {
            if (scheme == QLatin1String("https"))
                scheme = QStringLiteral("http");
            if (host.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
                host = host.mid(4);
        }
        out += scheme;
        out += QLatin1String("://");
        out += user;
        out += host.toString().toLower();
    }
    // The trailing "/" of the path, before any query.
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    QStringView path = query >= 0 ? rest.left(query) : rest;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    out += path;
    if (query >= 0)
        out += rest.mid(query);
    return out;
}

namespace {

// One bookmark as the checks see it. Its texts are the engine's bytes in one buffer shared by
// all rows (Rows), so that reading 100,000 bookmarks makes no text per row.
struct Row {
    long id;
    qsizetype at;   // title, then address, then (plain ASCII only) the address in small letters
    int titleLength;
    int urlLength;
    int text;       // index into Rows::texts of the address as a text, -1 for plain ASCII
};

struct Rows {
    std::vector<Row> rows;
    QByteArray bytes;
    std::vector<QString> texts; // addresses that are not plain ASCII

    QByteArrayView title(const Row& r) const { return QByteArrayView(bytes).sliced(r.at, r.titleLength); }
    QByteArrayView url(const Row& r) const { return QByteArrayView(bytes).sliced(r.at + r.titleLength, r.urlLength); }
    QByteArrayView folded(const Row& r) const {
        return QByteArrayView(bytes).sliced(r.at + r.titleLength + r.urlLength, r.urlLength);
    }
    QString titleText(const Row& r) const { return QString::fromUtf8(title(r)); }
    QString urlText(const Row& r) const { return r.text >= 0 ? texts[size_t(r.text)] : QString::fromLatin1(url(r)); }

    // The order of "ORDER BY URL, URL COLLATE BINARY, Id" on our connections, computed here: the
    // engine's collation called for every comparison of 100,000 addresses took most of the
    // check. Plain ASCII compares as small letters, like the collation.
    bool before(const Row& a, const Row& b) const {
        int primary;
        if (a.text < 0 && b.text < 0)
            primary = folded(a).compare(folded(b));
        else
            primary = CompareTitles(urlText(a), urlText(b));
        if (primary != 0)
            return primary < 0;
        const int binary = url(a).compare(url(b));
        if (binary != 0)
            return binary < 0;
        return a.id < b.id;
    }
    // The addresses are the same text. Equal bytes are; different ones are not, unless one of
    // them is no valid UTF-8 (then both are compared as the texts they read as).
    bool sameAddress(const Row& a, const Row& b) const {
        if (url(a) == url(b))
            return true;
        if (a.text < 0 && b.text < 0)
            return false;
        return urlText(a) == urlText(b);
    }
};

void readRows(clsDbDatabase* db, Rows& out) {
    // Room for as much as the file could hold, so that nothing is copied while growing; room
    // that is never written to costs no memory.
    const qint64 fileBytes = db->Scalar(QStringLiteral("PRAGMA page_count")).toLongLong() *
                             db->Scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 room = std::clamp<qint64>(fileBytes, 1 << 16, qint64(1) << 28);
    out.bytes.reserve(qsizetype(room));
    out.rows.reserve(size_t(room / 64));
    AdviseHugePages(out.bytes.constData(), size_t(out.bytes.capacity()));
    AdviseHugePages(out.rows.data(), out.rows.capacity() * sizeof(Row));
    auto rs = db->OpenRecordset(kSelectBookmarks);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QByteArrayView title = rs->TextBytes(1);
        const QByteArrayView url = rs->TextBytes(2);
        Row r{long(rs->Int64(0)), out.bytes.size(), int(title.size()), int(url.size()), -1};
        out.bytes.append(title);
        out.bytes.append(url);
        bool ascii = true;
        for (char c : url)
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            const qsizetype folded = out.bytes.size();
            out.bytes.append(url);
            char* p = out.bytes.data() + folded;
            for (qsizetype i = 0; i < url.size(); ++i)
                if (p[i] >= 'A' && p[i] <= 'Z')
                    p[i] = char(p[i] + 32);
        } else {
            r.text = int(out.texts.size());
            out.texts.push_back(QString::fromUtf8(url));
        }
        out.rows.push_back(r);
    }
}

} // namespace

void clsDublettenkontrolle::Check(Mode mode, long lngMoveToFolder) {
    clsStore* s = store();
    if (!s || !s->db())
        throw DbError(DbErr::General, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    // Stores from old versions keep addresses as long texts, which the old engine could not
    // sort; they get the current layout first.
    if (urlIsMemo(s->db()))
        s->cDatabaseDefinition().ConvertURLToText();
    clsDbDatabase* db = s->db();

    Rows all;
    readRows(db, all);
    std::vector<Row>& rows = all.rows;
    const auto addressOrder = [&all](const Row& a, const Row& b) { return all.before(a, b); };
    const bool similar = mode == Mode::Similar || mode == Mode::SimilarLoose;
    // The similar check sorts only the members of its groups.
    if (!similar)
        std::sort(rows.begin(), rows.end(), addressOrder);

    std::unique_ptr<clsDbTransaction> trans;
    if (lngMoveToFolder > 0)
        trans = db->BeginTrans();
    const auto move = [&](long id) {
        if (lngMoveToFolder > 0)
            s->cDatabaseData().MoveEntry(id, lngMoveToFolder);
    };

    if (similar) {
        // Every group, not only neighbours: addresses equal after normalising need not sort
        // next to each other ("http://www.a/" and "https://a/"). Groups come in the order of
        // their values, members in address order.
        // Sorted by value, each value's rows in address order; a hash of lists made a list per
        // address.
        std::vector<QString> values(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            values[i] = SimilarValue(all.urlText(rows[i]), mode == Mode::SimilarLoose);
        std::vector<uint32_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = uint32_t(i);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            if (const int c = values[a].compare(values[b]); c != 0)
                return c < 0;
            return all.before(rows[a], rows[b]);
        });
        for (size_t begin = 0; begin < order.size();) {
            const QString& value = values[order[begin]];
            size_t end = begin + 1;
            while (end < order.size() && values[order[end]] == value)
                ++end;
            // Blank addresses are not the same address.
            if (end - begin > 1 && !value.isEmpty()) {
                const Row& first = rows[order[begin]];
                Q_EMIT Section(first.id, all.titleText(first), value);
                move(first.id);
                for (size_t i = begin + 1; i < end; ++i) {
                    const Row& r = rows[order[i]];
                    Q_EMIT Dublette(r.id, all.titleText(r));
                    move(r.id);
                }
            }
            begin = end;
        }
    } else if (mode == Mode::Exact) {
        // Equal addresses sort next to each other.
        for (size_t i = 1; i < rows.size(); ++i) {
            if (!all.sameAddress(rows[i - 1], rows[i]))
                continue;
            if (i == 1 || !all.sameAddress(rows[i - 2], rows[i - 1])) {
                const Row& first = rows[i - 1];
                Q_EMIT Section(first.id, all.titleText(first), all.urlText(first));
                move(first.id);
            }
            Q_EMIT Dublette(rows[i].id, all.titleText(rows[i]));
            move(rows[i].id);
        }
    } else {
        QString previous = QStringLiteral("zz_zz");
        const Row* previousRow = nullptr;
        bool inGroup = false;
        for (const Row& r : rows) {
            const QString value = PathValue(all.urlText(r));
            if (value != previous) {
                previous = value;
                previousRow = &r;
                inGroup = false;
                continue;
            }
            if (!inGroup) {
                inGroup = true;
                Q_EMIT Section(previousRow ? previousRow->id : 0, previousRow ? all.titleText(*previousRow) : QString(),
                               value);
                if (previousRow)
                    move(previousRow->id);
            }
            Q_EMIT Dublette(r.id, all.titleText(r));
            move(r.id);
        }
    }
    if (trans)
        trans->Commit();
    Q_EMIT Finished();
}
