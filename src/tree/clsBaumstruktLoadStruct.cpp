/*
 * Builds the tree's nodes from the store one level at a time. LoadLevel reads one parent's
 * children with the query that LevelSql picks, adds folder and bookmark nodes with their icons and
 * colours, and recurses into folders for the requested number of levels. LevelKeys and
 * NextKeyInOrder work out where an entry belongs within a level, in the configured sort order,
 * without loading that level. GotoItem loads the chain of parents so a deeply placed entry can be
 * shown and selected. Trash, sort and highlight choices come from the settings object, and each
 * GiveStruct brackets its changes with BeginUpdate and EndUpdate.
 */
#include "tree/clsBaumstruktLoadStruct.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "net/clsSiteIcons.h"
#include "store/clsDbEngine.h"
#include "tree/BaumstrukturView.h"

#include <QRegularExpression>

namespace {
// Booleans are stored as -1/0; the parent id is always bound.
const QString kFoldersWithTrash = QStringLiteral(
    "SELECT id,titel,ordner,trash,LastHTTPStatus,LastAccess FROM favoriten WHERE parent=? AND Ordner<>0 %order");
// These folder-only queries are used by a tree that shows only folders; this one hides the trash
// with Trash=0.
const QString kFoldersNoTrash = QStringLiteral("SELECT id,titel,ordner,trash,LastHTTPStatus,LastAccess FROM favoriten "
                                               "WHERE parent=? AND Ordner<>0 AND Trash=0 %order");
// The full queries add the rating and the address as columns 6 and 7. LoadLevel detects them
// because the field count is above 6.
const QString kAllWithTrash = QStringLiteral(
    "SELECT id,titel,ordner,trash,LastHTTPStatus,LastAccess,bytBewertung,URL FROM favoriten WHERE parent=? %order");
const QString kAllNoTrash = QStringLiteral("SELECT id,titel,ordner,trash,LastHTTPStatus,LastAccess,bytBewertung,URL "
                                           "FROM favoriten WHERE parent=? AND Trash=0 %order");

// One read row, kept so the level can be built after the recordset is closed.
struct Row {
    long id = 0;
    QString titel;
    bool folder = false;
    bool trash = false;
    qint64 status = 0;
    QVariant lastAccess;
    int rating = 0;
    QString url;
};
} // namespace

// The first three characters are skipped: a key whose remaining text is 12 gives 12, and a key
// whose remaining text is not a number gives 0.
long clsBaumstruktLoadStruct::IdOfNodeKey(const QString& strKey) {
    bool ok = false;
    const long id = strKey.mid(3).toLong(&ok);
    return ok ? id : 0;
}

// A status of 400 or more shows the not-found icon: 404 gives not_found, while 301 and 0 give
// file.
QString clsBaumstruktLoadStruct::BookmarkIcon(qint64 lngHTTPStatus) {
    return lngHTTPStatus >= 400 ? QStringLiteral("not_found") : QStringLiteral("file");
}

// For example, status 200 with an address whose host has an icon gives kSiteIconPrefix plus the
// host. A failed status or an empty address falls back to the status icon.
QString clsBaumstruktLoadStruct::BookmarkIcon(qint64 lngHTTPStatus, const QString& strURL) {
    if (lngHTTPStatus >= 400 || strURL.isEmpty())
        return BookmarkIcon(lngHTTPStatus);
    // A host whose icon is being fetched gets its key already: the view shows the generic icon
    // until the icon is in.
    const QString host = clsSiteIcons::HostKey(strURL);
    if (!host.isEmpty() && (clsSiteIcons::HasIcon(host) || clsSiteIcons::IsFetching(host)))
        return kSiteIconPrefix + host;
    return BookmarkIcon(lngHTTPStatus);
}

// The rating colour is set first, and a recent visit overrides it. With intHiglightDays at 7, an
// entry rated 2 and visited 3 days ago gets the visited colour. No colour gives nullopt, and the
// node keeps its default.
std::optional<qint64> clsBaumstruktLoadStruct::BookmarkColor(int intBewertung, const QVariant& lastAccess,
                                                             const QDate& today) {
    std::optional<qint64> color;
    // Temporary entries carry the rating 255; only 0 to 4 have a colour.
    if (intBewertung >= 0 && intBewertung <= 4 && cSettings->blnHiglightOnRating(intBewertung))
        color = cSettings->lngHiglightOnRating(intBewertung);
    if (cSettings->blnHiglightVisited()) {
        const QDateTime visited = DbParseDate(lastAccess);
        if (visited.isValid() && visited.date().daysTo(today) <= cSettings->intHiglightDays())
            color = cSettings->lngHiglightColor();
    }
    return color;
}

// Returns true in every case; without a view nothing is loaded. Each call starts with an empty
// visited set.
bool clsBaumstruktLoadStruct::GiveStruct(long lngParent, int intAnzEbenen, long lngSelEntry, long lngExclude,
                                         bool blnShowTrash) {
    if (!m_view)
        return true;
    QSet<long> visited;
    m_view->BeginUpdate();
    LoadLevel(lngParent, intAnzEbenen, lngSelEntry, lngExclude, blnShowTrash, visited);
    m_view->EndUpdate();
    return true;
}

void clsBaumstruktLoadStruct::LoadLevel(long lngParent, int intAnzEbenen, long lngSelEntry, long lngExclude,
                                        bool blnShowTrash, QSet<long>& visited) {
    if (!m_view || !m_db)
        return;
    // A damaged store may hold a parent chain that loops; each folder is read once per call.
    if (visited.contains(lngParent))
        return;
    visited.insert(lngParent);

    const QString sql = LevelSql(blnShowTrash);

    // The level is read completely before any recursion, so that only one statement is open
    // at a time and the recordset is closed before the deeper levels are read.
    QList<Row> rows;
    try {
        auto rs = m_db->OpenRecordset(sql, {qlonglong(lngParent)});
        // Eight columns mean a full query; the six-column folder queries give a rating of 0.
        const bool hasRating = rs->FieldCount() > 6;
        // Addresses are only needed while some host has a site icon.
        const bool withIcons = clsSiteIcons::AnyIcons();
        for (; !rs->EOF_(); rs->MoveNext()) {
            Row r;
            r.id = long(rs->Field(0).toLongLong());
            r.titel = rs->Field(1).toString();
            r.folder = rs->Field(2).toLongLong() != 0;
            r.trash = rs->Field(3).toLongLong() != 0;
            r.status = rs->Field(4).toLongLong();
            r.lastAccess = rs->Field(5);
            r.rating = hasRating ? int(rs->Field(6).toLongLong()) : 0;
            // Addresses are read only when the query has them and some site icon exists; otherwise
            // they stay empty and BookmarkIcon returns the status icon.
            if (hasRating && withIcons)
                r.url = rs->Field(7).toString();
            rows << r;
        }
        rs->Close();
    } catch (const DbError&) {
        return;
    }

    // A parent below 1 is the top level, which the view takes as an empty parent key.
    const QString parentKey = lngParent < 1 ? QString() : FolderKey(lngParent);
    // Reading the clock means reading the time zone: once per level, not once per row.
    const QDate today = cSettings->blnHiglightVisited() ? QDate::currentDate() : QDate();
    for (const Row& r : rows) {
        if (r.id == lngExclude)
            continue;
        if (r.folder) {
            const QString key = FolderKey(r.id);
            const bool added = m_view->AddNode(parentKey, key, r.titel,
                                               r.trash ? QStringLiteral("trash_empty") : QStringLiteral("folder_c"));
            if (added && r.id == lngSelEntry)
                m_view->SelectNode(key);
            // intAnzEbenen 0 loads all levels, 1 this level only, and n this level plus n-1 more.
            // With 2, each child folder is loaded with 1, which adds its children without going
            // deeper. Deeper levels always pass false for blnShowTrash.
            if (intAnzEbenen == 0 || intAnzEbenen > 1)
                LoadLevel(r.id, intAnzEbenen == 0 ? 0 : intAnzEbenen - 1, lngSelEntry, lngExclude, false, visited);
            // The trash icon is set after the trash's children are loaded, so the child count is
            // known.
            if (r.trash && m_view->HasNode(key))
                m_view->SetNodeIcon(key, m_view->ChildCount(key) == 0 ? QStringLiteral("trash_empty")
                                                                      : QStringLiteral("trash_full"));
        } else {
            const QString key = BookmarkKey(r.id);
            // A bookmark that the view did not add gets neither colour nor selection.
            if (!m_view->AddNode(parentKey, key, r.titel, BookmarkIcon(r.status, r.url)))
                continue;
            if (const auto color = BookmarkColor(r.rating, r.lastAccess, today))
                m_view->SetNodeColor(key, *color);
            if (r.id == lngSelEntry)
                m_view->SelectNode(key);
        }
    }
}

// A folder-only tree shows the trash only when the trash is on and blnShowTrash is set; a full
// tree shows it whenever the trash is on. The sort clause takes the place of %order.
QString clsBaumstruktLoadStruct::LevelSql(bool blnShowTrash) const {
    const bool useTrash = cSettings->blnUseTrash();
    QString sql;
    if (m_blnShowOnlyFolders)
        sql = (useTrash && blnShowTrash) ? kFoldersWithTrash : kFoldersNoTrash;
    else
        sql = useTrash ? kAllWithTrash : kAllNoTrash;
    sql.replace(QStringLiteral("%order"), cSettings->strSortSQL());
    return sql;
}

// Collects the level's keys in sort order until strUntilKey is found, then continues through the
// first later key that is already shown. For example, with A, B, C and D, where B is the stop key
// and only D is shown, the result is A, B, C, D. A read error returns the keys read so far.
QStringList clsBaumstruktLoadStruct::LevelKeys(long lngParent, bool blnShowTrash, const QString& strUntilKey) const {
    QStringList keys;
    if (!m_db)
        return keys;
    bool found = false;
    try {
        auto rs = m_db->OpenRecordset(LevelSql(blnShowTrash), {qlonglong(lngParent)});
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString key = KeyOf(long(rs->Field(0).toLongLong()), rs->Field(2).toLongLong() != 0);
            keys << key;
            if (found && m_view && m_view->HasNode(key))
                break;
            found = found || key == strUntilKey;
        }
        rs->Close();
    } catch (const DbError&) {
    }
    return keys;
}

// Returns nullopt when the sort clause cannot be taken apart or the store fails, an empty string
// when the entry comes last, and otherwise the key of the next sibling.
std::optional<QString> clsBaumstruktLoadStruct::NextKeyInOrder(long lngParent, long lngId, bool blnShowTrash) const {
    if (!m_db)
        return std::nullopt;
    const QString order = cSettings->strSortSQL();
    const QString orderBy = QStringLiteral(" ORDER BY ");
    if (!order.startsWith(orderBy))
        return std::nullopt;
    struct SortKey {
        QString field;
        bool nocase;
        bool asc;
    };
    QList<SortKey> keys;
    // Each comma-separated part must be a bare column name with an optional COLLATE NOCASE and an
    // optional ASC or DESC; any other shape gives nullopt.
    static const QRegularExpression part(QStringLiteral("^\\s*([A-Za-z]+)( COLLATE NOCASE)?( ASC| DESC)?\\s*$"));
    for (const QString& p : order.mid(orderBy.size()).split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = part.match(p);
        if (!m.hasMatch())
            return std::nullopt;
        // A part without DESC counts as ascending.
        keys.append({m.captured(1), !m.captured(2).isEmpty(), m.captured(3) != QLatin1String(" DESC")});
    }
    try {
        QStringList fields;
        for (const SortKey& k : keys)
            fields << k.field;
        // Reads the entry's own values of the sort columns, in the order the keys list them.
        auto own = m_db->OpenRecordset(
            QStringLiteral("SELECT %1 FROM favoriten WHERE id=?").arg(fields.join(QLatin1Char(','))),
            {qlonglong(lngId)});
        if (own->EOF_())
            return std::nullopt;
        QVariantList values;
        for (int i = 0; i < keys.size(); ++i)
            values << own->Field(i);
        own->Close();

        // "Comes after" spelled out for the sort keys: equal on the keys before, after on this
        // one. Null sorts first in ascending order, as the engine sorts it.
        QStringList alternatives;
        QVariantList params{qlonglong(lngParent)};
        QVariantList altParams;
        // For the keys Titel ASC, Id ASC this builds (Titel > ?) OR (Titel IS ? AND Id > ?). IS
        // makes two Nulls compare equal on the earlier keys.
        for (int i = 0; i < keys.size(); ++i) {
            QStringList terms;
            QVariantList termParams;
            for (int j = 0; j < i; ++j) {
                terms << QStringLiteral("%1 IS ?%2")
                             .arg(keys.at(j).field, keys.at(j).nocase ? QStringLiteral(" COLLATE NOCASE") : QString());
                termParams << values.at(j);
            }
            const SortKey& k = keys.at(i);
            const QString collate = k.nocase ? QStringLiteral(" COLLATE NOCASE") : QString();
            if (values.at(i).isNull()) {
                if (!k.asc)
                    continue; // nothing sorts after Null in descending order but other Nulls
                terms << QStringLiteral("%1 IS NOT NULL").arg(k.field);
            } else if (k.asc) {
                terms << QStringLiteral("%1 > ?%2").arg(k.field, collate);
                termParams << values.at(i);
            } else {
                // In descending order, smaller values come after, and so do Nulls, which sort last
                // there.
                terms << QStringLiteral("(%1 < ?%2 OR %1 IS NULL)").arg(k.field, collate);
                termParams << values.at(i);
            }
            alternatives << QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')');
            altParams << termParams;
        }
        QString sql = LevelSql(blnShowTrash);
        // LevelSql ends with the sort clause, so chopping its length leaves the WHERE part open
        // for more terms before the clause is added back.
        sql.chop(order.size());
        sql +=
            QStringLiteral(" AND id<>? AND (%1)%2 LIMIT 1")
                .arg(alternatives.isEmpty() ? QStringLiteral("0") : alternatives.join(QStringLiteral(" OR ")), order);
        // The values follow the order of the placeholders: the parent, the entry's own id, then
        // each alternative's values in turn.
        params << qlonglong(lngId) << altParams;
        auto rs = m_db->OpenRecordset(sql, params);
        if (rs->EOF_())
            return QString();
        return KeyOf(long(rs->Field(0).toLongLong()), rs->Field(2).toLongLong() != 0);
    } catch (const DbError&) {
        return std::nullopt;
    }
}

// Joins every highlight setting into one text, so any change to one of them changes the text.
QString clsBaumstruktLoadStruct::HighlightSettings() {
    QStringList parts{QString::number(cSettings->blnHiglightVisited()), QString::number(cSettings->intHiglightDays()),
                      QString::number(cSettings->lngHiglightColor())};
    for (int rating = 0; rating <= 4; ++rating)
        parts << QString::number(cSettings->blnHiglightOnRating(rating))
              << QString::number(cSettings->lngHiglightOnRating(rating));
    return parts.join(QLatin1Char(','));
}

bool clsBaumstruktLoadStruct::GotoItem(long lngId, int intDepth, long lngExclude) {
    // The depth limit bounds the climb up the parent chain; the excluded id is never brought into
    // view.
    if (intDepth > kMaxGotoDepth || !m_view || !m_db || lngId == lngExclude)
        return false;
    long parent = 0;
    bool folder = false;
    try {
        auto rs =
            m_db->OpenRecordset(QStringLiteral("SELECT Parent, Ordner FROM Favoriten WHERE Id=?"), {qlonglong(lngId)});
        if (rs->EOF_())
            return false;
        parent = long(rs->Field(0).toLongLong());
        folder = rs->Field(1).toLongLong() != 0;
    } catch (const DbError&) {
        return false;
    }
    const QString key = KeyOf(lngId, folder);
    if (!m_view->HasNode(key)) {
        // The parent's node has to be there first. When it cannot be reached (a missing
        // ancestor, a loop, an entry hidden from this tree), neither can this one: giving up
        // here keeps a damaged chain to one pass instead of retrying at every depth.
        if (parent < 1 || !GotoItem(parent, intDepth + 1, lngExclude))
            return false;
        // Pending events run before the node is looked for again.
        m_view->LetEventsRun();
        if (!m_view->HasNode(key))
            return false;
    }
    // The entry's own two levels are loaded before it is selected and expanded.
    GiveStruct(lngId, 2, 0, lngExclude, false);
    m_view->SelectNode(key);
    m_view->ExpandNode(key);
    return true;
}
