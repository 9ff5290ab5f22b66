#include "exchange/modExportWalk.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modHugePages.h"
#include "exchange/modExchangeText.h"
#include "store/clsDbEngine.h"

#include <QHash>
#include <algorithm>
#include <vector>

WalkOptions ExportWalkOptions() {
    WalkOptions options;
    // With the tree's sorting set to nothing, a file keeps the order its entries came in.
    options.blnOrdered = !cSettings || cSettings->intSortKey(0) != 0;
    return options;
}

clsExportWalk::clsExportWalk(clsDbDatabase* db, long lngFolder, WalkOptions options)
    : m_db(db), m_lngFolder(lngFolder), m_options(options) {}

void clsExportWalk::ReadAll() {
    // One statement for the whole walk, in the table's own order (a plain scan of the file):
    // a read per folder, or the engine sorting through its index with a lookup per row, cost
    // more than the writing itself. Grouping and sorting happen below. Every column only for a
    // copy of whole rows; the writers need nine.
    // A store opened read-only may predate the shortcut column.
    const QString columns =
        m_options.blnWithRows
            ? QStringLiteral("*")
            : QStringLiteral("Id, Titel, URL, Beschreibung, Stichworte, Ordner, datAdded, LastAccess, "
                             "datEdited") +
                  (m_db->FieldExists(QStringLiteral("Favoriten"), QStringLiteral("Kurzwort"))
                       ? QStringLiteral(", Kurzwort")
                       : QString());
    QString sql;
    QVariantList params;
    if (!m_options.blnIncludeSubfolders) {
        sql = QStringLiteral("SELECT %1, Parent AS lkh_walk_parent FROM Favoriten WHERE Trash=0 AND Parent=?")
                  .arg(columns);
        params << qlonglong(m_lngFolder);
    } else if (m_db->Scalar(QStringLiteral("SELECT Parent FROM Favoriten WHERE Id=?"), {qlonglong(m_lngFolder)})
                   .toLongLong() == 0) {
        // The root: every row is below it, reading them all is cheaper than finding them.
        sql = QStringLiteral("SELECT %1, Parent AS lkh_walk_parent FROM Favoriten WHERE Trash=0").arg(columns);
    } else {
        sql = QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT Id FROM Favoriten WHERE Parent=? AND Trash=0 UNION "
                             "SELECT f.Id FROM Favoriten f JOIN sub ON f.Parent=sub.id WHERE f.Trash=0) "
                             "SELECT %1, Parent AS lkh_walk_parent FROM Favoriten WHERE Id IN (SELECT id FROM sub)")
                  .arg(columns);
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
    const int iId = index("Id"), iOrdner = index("Ordner");
    const int iText[kFields] = {index("Titel"),    index("URL"),        index("Beschreibung"), index("Stichworte"),
                                index("datAdded"), index("LastAccess"), index("datEdited"),    index("Kurzwort")};

    // The texts of all rows go into one buffer and stay the engine's bytes; texts are made only
    // for writers that ask for them, one entry at a time.
    m_nodes.clear();
    m_rows.clear();
    m_text.clear();
    m_keys.clear();
    // Room for as many texts and rows as the file could hold: growing by copying cost more than
    // reading them, and room that is never written to costs no memory.
    const qint64 fileBytes = m_db->Scalar(QStringLiteral("PRAGMA page_count")).toLongLong() *
                             m_db->Scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 room = std::clamp<qint64>(fileBytes, 1 << 16, qint64(1) << 28);
    m_text.reserve(qsizetype(room));
    m_nodes.reserve(size_t(room / 64));
    AdviseHugePages(m_text.constData(), size_t(m_text.capacity()));
    AdviseHugePages(m_nodes.data(), m_nodes.capacity() * sizeof(Node));
    for (; !rs->EOF_(); rs->MoveNext()) {
        Node n;
        n.id = rs->Int64(iId);
        n.parent = rs->Int64(parentColumn);
        for (int f = 0; f < kFields; ++f) {
            n.text[f] = m_text.size();
            if (iText[f] >= 0) {
                const QByteArrayView t = rs->TextBytes(iText[f]);
                m_text.append(t);
                n.length[f] = int(t.size());
            }
        }
        n.folder = iOrdner >= 0 && rs->Int64(iOrdner) != 0;
        if (m_options.blnWithRows) {
            QVariantList row;
            row.reserve(parentColumn);
            for (int i = 0; i < parentColumn; ++i)
                row << rs->Field(i);
            m_rows.push_back(std::move(row));
        }
        m_nodes.push_back(n);
    }
    rs.reset();

    // Ordered, each parent's group is sorted as "ORDER BY Ordner=0, Titel, Id" sorts on our
    // connections, with each title's primary key made once; otherwise in the order the entries
    // were added, which for an import is the order of its source.
    if (m_options.blnOrdered) {
        // A key has at most as many units as its title has bytes.
        qsizetype titleBytes = 0;
        for (const Node& n : m_nodes)
            titleBytes += n.length[0];
        m_keys.reserve(size_t(titleBytes) + 64);
        AdviseHugePages(m_keys.data(), m_keys.capacity() * sizeof(char16_t));
    }
    if (m_options.blnOrdered)
        for (Node& n : m_nodes) {
            n.keyAt = qsizetype(m_keys.size());
            AppendTitlePrimaryKey(Text(n, 0), m_keys);
            n.keyLength = int(qsizetype(m_keys.size()) - n.keyAt);
        }
    m_order.resize(m_nodes.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = uint32_t(i);
    const std::u16string_view keys(m_keys);
    const auto walkOrder = [this, keys](uint32_t a, uint32_t b) {
        const Node& x = m_nodes[a];
        const Node& y = m_nodes[b];
        if (x.parent != y.parent)
            return x.parent < y.parent;
        if (m_options.blnOrdered) {
            if (x.folder != y.folder)
                return x.folder;
            const int c = keys.substr(size_t(x.keyAt), size_t(x.keyLength))
                              .compare(keys.substr(size_t(y.keyAt), size_t(y.keyLength)));
            if (c != 0)
                return c < 0;
            // Equal primary keys are rare; only then the small letters decide.
            const int l = QString::fromUtf8(Text(x, 0)).toLower().compare(QString::fromUtf8(Text(y, 0)).toLower());
            if (l != 0)
                return l < 0;
        }
        return x.id < y.id;
    };
    std::sort(m_order.begin(), m_order.end(), walkOrder);
}

WalkItem clsExportWalk::Item(size_t node, int intLevel) const {
    const Node& n = m_nodes[node];
    const auto text = [this, &n](int f) { return n.length[f] > 0 ? QString::fromUtf8(Text(n, f)) : QString(); };
    WalkItem item;
    item.lngId = long(n.id);
    item.lngParent = long(n.parent);
    item.strTitel = text(0);
    item.strURL = text(1);
    item.strBeschreibung = text(2);
    item.strStichworte = text(3);
    item.datAdded = text(4);
    item.LastAccess = text(5);
    item.datEdited = text(6);
    item.strKurzwort = text(7);
    item.blnFolder = n.folder;
    item.intLevel = intLevel;
    if (m_options.blnWithRows)
        item.row = m_rows[node];
    return item;
}

WalkBytes clsExportWalk::Bytes(size_t node, int intLevel) const {
    const Node& n = m_nodes[node];
    return WalkBytes{long(n.id), n.folder,   intLevel,   Text(n, 0), Text(n, 1), Text(n, 2),
                     Text(n, 3), Text(n, 4), Text(n, 5), Text(n, 6), Text(n, 7)};
}

void clsExportWalk::Run() {
    ReadAll();
    // Where each parent's group begins and ends in m_order.
    QHash<qint64, std::pair<size_t, size_t>> groups;
    for (size_t begin = 0; begin < m_order.size();) {
        const qint64 parent = m_nodes[m_order[begin]].parent;
        size_t end = begin + 1;
        while (end < m_order.size() && m_nodes[m_order[end]].parent == parent)
            ++end;
        groups.insert(parent, {begin, end});
        begin = end;
    }
    struct Frame {
        size_t next = 0;
        size_t end = 0;
        qsizetype folder = -1; // the node whose children these are; -1 for the chosen folder
        int level = 0;
    };
    const auto childrenOf = [&groups](qint64 id, qsizetype folder, int level) {
        const auto it = groups.constFind(id);
        return it == groups.cend() ? Frame{0, 0, folder, level} : Frame{it->first, it->second, folder, level};
    };
    const bool bytes = bool(onEntryBytes) || bool(onLeaveBytes);
    // The walk keeps its own stack, so a tree of any depth is walked without deep recursion.
    // Each row is one node and each node is entered once, so a damaged store whose parent links
    // form a loop ends too; the chosen folder itself is never visited.
    std::vector<Frame> stack;
    stack.push_back(childrenOf(m_lngFolder, -1, 0));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.end) {
            const Frame done = stack.back();
            stack.pop_back();
            if (done.folder >= 0) {
                const int level = done.level - 1;
                if (bytes) {
                    if (onLeaveBytes)
                        onLeaveBytes(Bytes(size_t(done.folder), level));
                } else if (onLeave) {
                    onLeave(Item(size_t(done.folder), level));
                }
            }
            continue;
        }
        const uint32_t node = m_order[top.next++];
        const Node& n = m_nodes[node];
        const int level = top.level;
        if (n.folder && !m_options.blnIncludeSubfolders)
            continue;
        if (n.id == m_lngFolder)
            continue;
        if (bytes) {
            if (onEntryBytes)
                onEntryBytes(Bytes(node, level));
        } else if (onEntry) {
            onEntry(Item(node, level));
        }
        if (n.folder)
            stack.push_back(childrenOf(n.id, qsizetype(node), level + 1));
    }
    m_nodes.clear();
    m_rows.clear();
    m_text.clear();
    m_keys.clear();
    m_order.clear();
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
