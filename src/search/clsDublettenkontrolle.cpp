#include "search/clsDublettenkontrolle.h"

#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QRegularExpression>
#include <map>

namespace {
// Equal URLs that differ in letter case sort as ties; the second key keeps identical ones
// next to each other, and the id makes the order the same on every run. Entries in the trash
// (at any depth below it) were thrown away on purpose: they are neither listed nor moved back
// out. UNION ends even on a parent chain that loops in a damaged store.
const QString kSelectBookmarks = QStringLiteral(
    "WITH RECURSIVE intrash(id) AS (SELECT Id FROM Favoriten WHERE Trash<>0 UNION "
    "SELECT f.Id FROM Favoriten f JOIN intrash ON f.Parent=intrash.id) "
    "SELECT Id,Titel,URL FROM Favoriten WHERE Ordner=0 AND URL<>'' AND Id NOT IN (SELECT id FROM intrash) "
    "ORDER BY URL, URL COLLATE BINARY, Id");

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
    QString t = strURL.trimmed();
    const qsizetype hash = t.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        t.truncate(hash);
    QString scheme, authority, rest = t;
    static const QRegularExpression schemeRx(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch m = schemeRx.match(t);
    if (m.hasMatch()) {
        scheme = m.captured(1).toLower();
        const qsizetype start = m.capturedEnd();
        qsizetype end = start;
        while (end < t.size() && t.at(end) != QLatin1Char('/') && t.at(end) != QLatin1Char('?'))
            ++end;
        authority = t.mid(start, end - start);
        rest = t.mid(end);
        // Only the host is compared without letter case; a user name may mean something.
        const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        QString user = authority.left(at + 1), host = authority.mid(at + 1).toLower();
        const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0 && !host.mid(colon).contains(QLatin1Char(']'))) {
            const QString port = host.mid(colon + 1);
            if (port.isEmpty() || port == defaultPort(scheme))
                host.truncate(colon);
        }
        if (blnLoose) {
            if (scheme == QLatin1String("https"))
                scheme = QStringLiteral("http");
            if (host.startsWith(QLatin1String("www.")))
                host.remove(0, 4);
        }
        authority = user + host;
    }
    // The trailing "/" of the path, before any query.
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    QString path = query >= 0 ? rest.left(query) : rest;
    const QString tail = query >= 0 ? rest.mid(query) : QString();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return scheme.isEmpty() ? path + tail : scheme + QStringLiteral("://") + authority + path + tail;
}

void clsDublettenkontrolle::Check(Mode mode, long lngMoveToFolder) {
    clsStore* s = store();
    if (!s || !s->db())
        throw DbError(DbErr::General, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    // Stores from old versions keep addresses as long texts, which the old engine could not
    // sort; they get the current layout first.
    if (urlIsMemo(s->db()))
        s->cDatabaseDefinition().ConvertURLToText();
    std::unique_ptr<clsDbRecordset> rs;
    try {
        rs = s->db()->OpenRecordset(kSelectBookmarks);
    } catch (const DbError& e) {
        if (e.number() != DbErr::CannotSortMemo)
            throw;
        s->cDatabaseDefinition().ConvertURLToText();
        rs = s->db()->OpenRecordset(kSelectBookmarks);
    }

    clsDbDatabase* db = s->db();
    std::unique_ptr<clsDbTransaction> trans;
    if (lngMoveToFolder > 0)
        trans = db->BeginTrans();
    const auto move = [&](long id) {
        if (lngMoveToFolder > 0)
            s->cDatabaseData().MoveEntry(id, lngMoveToFolder);
    };

    const bool blnPath = mode == Mode::Path;
    QString previous = blnPath ? QStringLiteral("zz_zz") : QString();
    long previousId = 0;
    QString previousTitle;
    bool inGroup = false;
    try {
        if (mode == Mode::Similar || mode == Mode::SimilarLoose) {
            // Every group, not only neighbours: addresses equal after normalising need not sort
            // next to each other ("http://www.a/" and "https://a/"). Groups come in the order of
            // their values, members in address order.
            struct Member {
                long id;
                QString title;
            };
            std::map<QString, QList<Member>> groups;
            for (; !rs->EOF_(); rs->MoveNext())
                groups[SimilarValue(rs->Field(2).toString(), mode == Mode::SimilarLoose)] << Member{
                    long(rs->Field(0).toLongLong()), rs->Field(1).toString()};
            rs.reset();
            for (const auto& [value, members] : groups) {
                // Blank addresses are not the same address.
                if (members.size() < 2 || value.isEmpty())
                    continue;
                Q_EMIT Section(members.first().id, members.first().title, value);
                move(members.first().id);
                for (qsizetype i = 1; i < members.size(); ++i) {
                    Q_EMIT Dublette(members.at(i).id, members.at(i).title);
                    move(members.at(i).id);
                }
            }
        }
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            const long id = long(rs->Field(0).toLongLong());
            const QString title = rs->Field(1).toString();
            const QString url = rs->Field(2).toString();
            const QString value = blnPath ? PathValue(url) : url;
            if (value != previous) {
                previous = value;
                previousId = id;
                previousTitle = title;
                inGroup = false;
                continue;
            }
            if (!inGroup) {
                inGroup = true;
                Q_EMIT Section(previousId, previousTitle, value);
                move(previousId);
            }
            Q_EMIT Dublette(id, title);
            move(id);
        }
    } catch (...) {
        // The read ends before the moves are rolled back.
        rs.reset();
        throw;
    }
    rs.reset();
    if (trans)
        trans->Commit();
    Q_EMIT Finished();
}
