#include "search/clsDublettenkontrolle.h"

#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Entries in the trash (at any depth below it) were thrown away on purpose: they are neither
// listed nor moved back out. UNION ends even on a parent chain that loops in a damaged store.
// The rows are sorted by the program (addressOrder).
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

// One bookmark as the checks see it.
struct Row {
    long id;
    QString title;
    QString url;
    QByteArray utf8;    // the address as stored, for the exact tie-break
    std::string folded; // the address in small letters when it is plain ASCII, else empty
    bool ascii;
};

// The order of "ORDER BY URL, URL COLLATE BINARY, Id" on our connections, computed here: the
// engine's collation called for every comparison of 100,000 addresses took most of the check.
// Each address is prepared once; plain ASCII compares as small letters, like the collation.
bool addressOrder(const Row& a, const Row& b) {
    int primary;
    if (a.ascii && b.ascii)
        primary = a.folded.compare(b.folded);
    else
        primary = CompareTitles(a.url, b.url);
    if (primary != 0)
        return primary < 0;
    const int binary =
        std::memcmp(a.utf8.constData(), b.utf8.constData(), size_t(std::min(a.utf8.size(), b.utf8.size())));
    if (binary != 0)
        return binary < 0;
    if (a.utf8.size() != b.utf8.size())
        return a.utf8.size() < b.utf8.size();
    return a.id < b.id;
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

    std::vector<Row> rows;
    {
        auto rs = db->OpenRecordset(kSelectBookmarks);
        for (; !rs->EOF_(); rs->MoveNext()) {
            Row r{long(rs->Field(0).toLongLong()), rs->Field(1).toString(), rs->Field(2).toString(), {}, {}, true};
            r.utf8 = r.url.toUtf8();
            r.folded.reserve(size_t(r.utf8.size()));
            for (char c : r.utf8) {
                if (static_cast<unsigned char>(c) >= 0x80) {
                    r.ascii = false;
                    break;
                }
                r.folded += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
            }
            if (!r.ascii)
                r.folded.clear();
            rows.push_back(std::move(r));
        }
    }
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
        QHash<QString, QList<int>> byValue;
        for (int i = 0; i < int(rows.size()); ++i)
            byValue[SimilarValue(rows[size_t(i)].url, mode == Mode::SimilarLoose)] << i;
        std::vector<std::pair<QString, QList<int>>> groups;
        for (auto it = byValue.cbegin(); it != byValue.cend(); ++it)
            // Blank addresses are not the same address.
            if (it.value().size() > 1 && !it.key().isEmpty()) {
                QList<int> members = it.value();
                std::sort(members.begin(), members.end(),
                          [&rows](int a, int b) { return addressOrder(rows[size_t(a)], rows[size_t(b)]); });
                groups.emplace_back(it.key(), members);
            }
        std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [value, members] : groups) {
            const Row& first = rows[size_t(members.first())];
            Q_EMIT Section(first.id, first.title, value);
            move(first.id);
            for (qsizetype i = 1; i < members.size(); ++i) {
                const Row& r = rows[size_t(members.at(i))];
                Q_EMIT Dublette(r.id, r.title);
                move(r.id);
            }
        }
    } else {
        const bool blnPath = mode == Mode::Path;
        QString previous = blnPath ? QStringLiteral("zz_zz") : QString();
        long previousId = 0;
        QString previousTitle;
        bool inGroup = false;
        for (const Row& r : rows) {
            const QString value = blnPath ? PathValue(r.url) : r.url;
            if (value != previous) {
                previous = value;
                previousId = r.id;
                previousTitle = r.title;
                inGroup = false;
                continue;
            }
            if (!inGroup) {
                inGroup = true;
                Q_EMIT Section(previousId, previousTitle, value);
                move(previousId);
            }
            Q_EMIT Dublette(r.id, r.title);
            move(r.id);
        }
    }
    if (trans)
        trans->Commit();
    Q_EMIT Finished();
}
