#include "store/clsDatabaseRead.h"

#include "store/clsBookmark.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QSet>

namespace {
const QString kSelectEntry = QStringLiteral(
    "SELECT Id, Titel, URL, Beschreibung, Stichworte, Ordner, Trash, Parent, LastAccess, datAdded, datEdited, "
    "datLastCheck, LastHTTPStatus, bytBewertung, datLastModified FROM Favoriten WHERE Id=?");
}

clsDbDatabase* clsDatabaseRead::db() const {
    if (!m_parent || !m_parent->db())
        throw DbError(DbErr::General, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    return m_parent->db();
}

std::unique_ptr<clsBookmark> clsDatabaseRead::GetBookmarkWithId(long lngId) {
    auto record = std::make_unique<clsBookmark>(m_parent);
    if (m_parent && m_parent->db()) {
        auto rs = m_parent->db()->OpenRecordset(kSelectEntry, {qlonglong(lngId)});
        if (!rs->EOF_()) {
            const auto text = [&rs](int i) { return rs->Field(i).toString(); };
            record->FillData(long(rs->Field(0).toLongLong()), text(1), text(2), text(3), text(4),
                             rs->Field(5).toLongLong() != 0, rs->Field(6).toLongLong() != 0, long(rs->Field(7).toLongLong()),
                             text(8), text(9), text(10), text(11), long(rs->Field(12).toLongLong()),
                             int(rs->Field(13).toLongLong()), text(14));
            return record;
        }
    }
    record->FillData(0, QString(), QString(), QString(), QString(), false, false, 0, QString(), QString(), QString(),
                     QString(), 0, 0, QString());
    return record;
}

std::unique_ptr<clsBookmark> clsDatabaseRead::GetBookmarkFromQuery(const QString& strQuery, const QVariantList& params) {
    auto rs = db()->OpenRecordset(strQuery, params);
    if (rs->EOF_())
        return nullptr;
    const long id = long(rs->Field(QStringLiteral("Id")).toLongLong());
    rs->Close();
    return GetBookmarkWithId(id);
}

bool clsDatabaseRead::EntryIsChild(long lngCheckForChild, long lngParent) {
    clsDbDatabase* d = db();
    long current = lngCheckForChild;
    // A damaged store may hold a parent chain that loops; such a chain has no ancestor.
    QSet<long> seen;
    while (!seen.contains(current)) {
        seen.insert(current);
        const QVariant parent = d->Scalar(QStringLiteral("SELECT Parent FROM Favoriten WHERE Id=?"), {qlonglong(current)});
        if (!parent.isValid())
            return false;
        const long p = long(parent.toLongLong());
        if (p == lngParent)
            return true;
        current = p;
    }
    return false;
}

QString clsDatabaseRead::GetOrdnerStruktur(long lngFirstParent) {
    clsDbDatabase* d = db();
    QStringList titles;
    int length = 0;
    QSet<long> seen;
    QVariant parent = d->Scalar(QStringLiteral("SELECT Parent FROM Favoriten WHERE Id=?"), {qlonglong(lngFirstParent)});
    while (parent.isValid() && !seen.contains(long(parent.toLongLong()))) {
        const long id = long(parent.toLongLong());
        seen.insert(id);
        auto rs = d->OpenRecordset(QStringLiteral("SELECT Titel, Parent FROM Favoriten WHERE Id=?"), {qlonglong(id)});
        if (rs->EOF_())
            break;
        const QString title = rs->Field(0).toString();
        titles.prepend(title);
        length += int(title.size()) + 1;
        if (length >= 1000)
            break;
        parent = rs->Field(1);
        if (parent.isNull())
            break;
    }
    return titles.join(QStringLiteral(" / "));
}

long clsDatabaseRead::GetTrashId() {
    return long(db()->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Trash<>0")).toLongLong());
}

bool clsDatabaseRead::HasSubitems(long lngId) {
    return db()->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Parent=? LIMIT 1"), {qlonglong(lngId)}).isValid();
}
