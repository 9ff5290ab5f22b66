#include "exchange/modExportWalk.h"

#include "exchange/modExchangeText.h"
#include "store/clsDbEngine.h"

#include <QSet>
#include <algorithm>
#include <vector>

clsExportWalk::clsExportWalk(clsDbDatabase* db, long lngFolder, WalkOptions options)
    : m_db(db), m_lngFolder(lngFolder), m_options(options) {}

void clsExportWalk::ReadAll() {
    // One statement for the whole walk, sorted by the engine: a read per folder cost more than
    // the writing itself. Every column only for a copy of whole rows; the writers need six.
    const QString columns = m_options.blnWithRows ? QStringLiteral("*")
                                                  : QStringLiteral("Id, Titel, URL, Beschreibung, Stichworte, Ordner");
    // Unordered, the order the title index gives. Ordered (folders first, then bookmarks, each
    // by title) is sorted below: the title collation called for every comparison cost more
    // than the rest of the read.
    const QString order =
        m_options.blnOrdered ? QStringLiteral("Parent") : QStringLiteral("Parent, Titel COLLATE BINARY, Id");
    QString sql;
    QVariantList params;
    if (!m_options.blnIncludeSubfolders) {
        sql =
            QStringLiteral("SELECT %1, Parent AS lkh_walk_parent FROM Favoriten WHERE Trash=0 AND Parent=? ORDER BY %2")
                .arg(columns, order);
        params << qlonglong(m_lngFolder);
    } else if (m_db->Scalar(QStringLiteral("SELECT Parent FROM Favoriten WHERE Id=?"), {qlonglong(m_lngFolder)})
                   .toLongLong() == 0) {
        // The root: every row is below it, reading them all is cheaper than finding them.
        sql = QStringLiteral("SELECT %1, Parent AS lkh_walk_parent FROM Favoriten WHERE Trash=0 ORDER BY %2")
                  .arg(columns, order);
    } else {
        sql = QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT Id FROM Favoriten WHERE Parent=? AND Trash=0 UNION "
                             "SELECT f.Id FROM Favoriten f JOIN sub ON f.Parent=sub.id WHERE f.Trash=0) "
                             "SELECT %1, Parent AS lkh_walk_parent FROM Favoriten WHERE Id IN (SELECT id FROM sub) "
                             "ORDER BY %2")
                  .arg(columns, order);
        params << qlonglong(m_lngFolder);
    }
    auto rs = m_db->OpenRecordset(sql, params);
    const int parentColumn = rs->FieldCount() - 1;
    m_columns.clear();
    for (int i = 0; i < parentColumn; ++i)
        m_columns << rs->FieldName(i);
    const auto index = [this](const char* name) {
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int iId = index("Id"), iTitel = index("Titel"), iURL = index("URL"), iBeschreibung = index("Beschreibung"),
              iStichworte = index("Stichworte"), iOrdner = index("Ordner");
    const auto text = [&rs](int i) { return i < 0 ? QString() : rs->Field(i).toString(); };

    // All rows first, then each parent's children into a list of their exact size: lists
    // grown row by row moved the whole walk around in memory.
    std::vector<WalkItem> items;
    for (; !rs->EOF_(); rs->MoveNext()) {
        WalkItem item;
        item.lngId = long(rs->Field(iId).toLongLong());
        item.lngParent = long(rs->Field(parentColumn).toLongLong());
        item.strTitel = text(iTitel);
        item.strURL = text(iURL);
        item.strBeschreibung = text(iBeschreibung);
        item.strStichworte = text(iStichworte);
        item.blnFolder = iOrdner >= 0 && rs->Field(iOrdner).toLongLong() != 0;
        if (m_options.blnWithRows)
            for (int i = 0; i < parentColumn; ++i)
                item.row << rs->Field(i);
        items.push_back(std::move(item));
    }
    rs.reset();

    // The rows come grouped by parent. Ordered, each group is sorted as "ORDER BY Ordner=0,
    // Titel, Id" sorts on our connections, with each title's primary key made once.
    std::vector<QString> primary;
    if (m_options.blnOrdered) {
        primary.reserve(items.size());
        for (const WalkItem& item : items)
            primary.push_back(TitlePrimaryKey(item.strTitel));
    }
    std::vector<size_t> sequence(items.size());
    for (size_t i = 0; i < sequence.size(); ++i)
        sequence[i] = i;
    const auto walkOrder = [&items, &primary](size_t a, size_t b) {
        const WalkItem& x = items[a];
        const WalkItem& y = items[b];
        if (x.blnFolder != y.blnFolder)
            return x.blnFolder;
        if (const int c = primary[a].compare(primary[b]); c != 0)
            return c < 0;
        // Equal primary keys are rare; only then the small letters decide.
        if (const int c = x.strTitel.toLower().compare(y.strTitel.toLower()); c != 0)
            return c < 0;
        return x.lngId < y.lngId;
    };
    size_t begin = 0;
    while (begin < items.size()) {
        size_t end = begin + 1;
        while (end < items.size() && items[end].lngParent == items[begin].lngParent)
            ++end;
        if (m_options.blnOrdered)
            std::sort(sequence.begin() + qsizetype(begin), sequence.begin() + qsizetype(end), walkOrder);
        QList<WalkItem>& children = m_children[items[begin].lngParent];
        children.reserve(qsizetype(end - begin));
        for (size_t i = begin; i < end; ++i)
            children.append(std::move(items[sequence[i]]));
        begin = end;
    }
}

QList<WalkItem> clsExportWalk::Children(long lngParent, int intLevel) {
    QList<WalkItem> out = m_children.take(lngParent);
    for (WalkItem& item : out)
        item.intLevel = intLevel;
    return out;
}

void clsExportWalk::Run() {
    struct Frame {
        QList<WalkItem> children;
        qsizetype next = 0;
        WalkItem folder;
        bool blnHasFolder = false;
    };
    // The walk keeps its own stack, so a tree of any depth is walked without deep recursion;
    // the visited set ends the walk of a damaged store whose parent links form a loop.
    QSet<long> visited{m_lngFolder};
    ReadAll();
    qsizetype entries = 0;
    for (const QList<WalkItem>& children : std::as_const(m_children))
        entries += children.size();
    visited.reserve(entries + 1);
    QList<Frame> stack;
    stack.append(Frame{Children(m_lngFolder, 0), 0, {}, false});
    while (!stack.isEmpty()) {
        Frame& top = stack.last();
        if (top.next >= top.children.size()) {
            const Frame done = stack.takeLast();
            if (done.blnHasFolder && onLeave)
                onLeave(done.folder);
            continue;
        }
        const WalkItem item = top.children.at(top.next++);
        if (item.blnFolder && !m_options.blnIncludeSubfolders)
            continue;
        if (visited.contains(item.lngId))
            continue;
        visited.insert(item.lngId);
        if (onEntry)
            onEntry(item);
        if (item.blnFolder)
            stack.append(Frame{Children(item.lngId, item.intLevel + 1), 0, item, true});
    }
    m_children.clear();
}

qint64 clsExportWalk::CountEntries() {
    // Counting a large subtree costs a good part of an export; only a progress display needs it.
    if (!ExchangeProgressWanted())
        return 0;
    const QVariant n = m_db->Scalar(
        QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT f.Id FROM Favoriten f JOIN sub ON "
                       "f.Parent=sub.id WHERE f.Trash=0) SELECT count(*)-1 FROM sub"),
        {qlonglong(m_lngFolder)});
    return n.toLongLong();
}
