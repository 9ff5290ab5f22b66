#include "search/clsDublettenkontrolle.h"

#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

namespace {
// Equal URLs that differ in letter case sort as ties; the second key keeps identical ones
// next to each other, and the id makes the order the same on every run.
const QString kSelectBookmarks = QStringLiteral(
    "SELECT Id,Titel,URL FROM Favoriten WHERE Ordner=0 AND URL<>'' ORDER BY URL, URL COLLATE BINARY, Id");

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
    Check(false, lngMoveToFolder);
}

void clsDublettenkontrolle::CheckNurOrdner(long lngMoveToFolder) {
    Check(true, lngMoveToFolder);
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

void clsDublettenkontrolle::Check(bool blnPath, long lngMoveToFolder) {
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

    QString previous = blnPath ? QStringLiteral("zz_zz") : QString();
    long previousId = 0;
    QString previousTitle;
    bool inGroup = false;
    try {
        for (; !rs->EOF_(); rs->MoveNext()) {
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
