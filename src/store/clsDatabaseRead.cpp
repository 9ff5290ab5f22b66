/*
 * Answers read questions about the entry table through the parent store's open connection. db()
 * throws when no store is open, while GetBookmarkWithId returns an empty record instead. An entry
 * is loaded by one fixed select into a clsBookmark. Ancestry and folder paths are walked by
 * recursive queries inside the engine rather than row by row.
 */
#include "store/clsDatabaseRead.h"

#include "store/clsBookmark.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

namespace {
// The column order is fixed, because GetBookmarkWithId reads the fields by position, 0 to 15.
const QString kSelectEntry = QStringLiteral(
    "SELECT Id, Titel, URL, Beschreibung, Stichworte, Ordner, Trash, Parent, LastAccess, datAdded, datEdited, "
    "datLastCheck, LastHTTPStatus, bytBewertung, datLastModified, Kurzwort FROM Favoriten WHERE Id=?");
// A store opened read-only from an older version has no keyword column.
const QString kSelectEntryWithoutKurzwort =
    QString(kSelectEntry).replace(QStringLiteral(", Kurzwort FROM"), QStringLiteral(" FROM"));
} // namespace

clsDbDatabase* clsDatabaseRead::db() const {
    if (!m_parent || !m_parent->db())
        throw DbError(DbErr::General, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    return m_parent->db();
}

std::unique_ptr<clsBookmark> clsDatabaseRead::GetBookmarkWithId(long lngId) {
    auto record = std::make_unique<clsBookmark>(m_parent);
    if (m_parent && m_parent->db()) {
        clsDbDatabase* db = m_parent->db();
        bool withKurzwort = true;
        std::unique_ptr<clsDbRecordset> rs;
        try {
            // If the full select fails, for example because the keyword column is missing, it is
            // retried without that column and the keyword is not loaded.
            rs = db->OpenRecordset(kSelectEntry, {qlonglong(lngId)});
        } catch (const DbError&) {
            withKurzwort = false;
            rs = db->OpenRecordset(kSelectEntryWithoutKurzwort, {qlonglong(lngId)});
        }
        if (!rs->EOF_()) {
            const auto text = [&rs](int i) { return rs->Field(i).toString(); };
            // The indices follow the select order. Flags read as true for any nonzero value.
            record->FillData(long(rs->Field(0).toLongLong()), text(1), text(2), text(3), text(4),
                             rs->Field(5).toLongLong() != 0, rs->Field(6).toLongLong() != 0,
                             long(rs->Field(7).toLongLong()), text(8), text(9), text(10), text(11),
                             long(rs->Field(12).toLongLong()), int(rs->Field(13).toLongLong()), text(14));
            if (withKurzwort)
                record->LoadKurzwort(text(15));
            return record;
        }
    }
    // Reached when there is no row or no open store: every field is empty and the Id is 0.
    record->FillData(0, QString(), QString(), QString(), QString(), false, false, 0, QString(), QString(), QString(),
                     QString(), 0, 0, QString());
    return record;
}

std::unique_ptr<clsBookmark> clsDatabaseRead::GetBookmarkFromQuery(const QString& strQuery,
                                                                   const QVariantList& params) {
    auto rs = db()->OpenRecordset(strQuery, params);
    if (rs->EOF_())
        return nullptr;
    // Only the Id column of the first row is used, and a query without an Id column throws
    // ItemNotFound. The statement is closed before the reload so it can be reused.
    const long id = long(rs->Field(QStringLiteral("Id")).toLongLong());
    rs->Close();
    return GetBookmarkWithId(id);
}

bool clsDatabaseRead::EntryIsChild(long lngCheckForChild, long lngParent) {
    // One statement walks the whole chain of parents; UNION ends it on a chain that loops.
    return db()
        ->Scalar(QStringLiteral("WITH RECURSIVE up(id) AS (SELECT Parent FROM Favoriten WHERE Id=? UNION "
                                "SELECT f.Parent FROM Favoriten f JOIN up ON f.Id=up.id) "
                                "SELECT 1 FROM up WHERE id=? LIMIT 1"),
                 {qlonglong(lngCheckForChild), qlonglong(lngParent)})
        .isValid();
}

QString clsDatabaseRead::GetOrdnerStruktur(long lngFirstParent) {
    // The folders above the entry, nearest first, in one statement; the depth bound ends a
    // chain that loops.
    auto rs = db()->OpenRecordset(
        QStringLiteral("WITH RECURSIVE up(id, depth) AS (SELECT Parent, 1 FROM Favoriten WHERE Id=? UNION ALL "
                       "SELECT f.Parent, up.depth+1 FROM Favoriten f JOIN up ON f.Id=up.id WHERE up.depth < 1000) "
                       "SELECT f.Titel FROM up JOIN Favoriten f ON f.Id=up.id ORDER BY up.depth"),
        {qlonglong(lngFirstParent)});
    QStringList titles;
    int length = 0;
    // Rows come nearest first, so prepending gives outermost first. Each title counts its length
    // plus one, and the loop stops once the total reaches 1000. For example, with ten 99-character
    // titles it stops after the tenth, and any folders farther out are left off the path.
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString title = rs->Field(0).toString();
        titles.prepend(title);
        length += int(title.size()) + 1;
        if (length >= 1000)
            break;
    }
    return titles.join(QStringLiteral(" / "));
}

long clsDatabaseRead::GetTrashId() {
    // Gives 0 when there is no trash row, because an invalid value converts to 0.
    return long(db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Trash<>0")).toLongLong());
}

bool clsDatabaseRead::HasSubitems(long lngId) {
    // LIMIT 1 stops at the first child found, so the result is true when at least one row names
    // lngId as its parent.
    return db()->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Parent=? LIMIT 1"), {qlonglong(lngId)}).isValid();
}
