#include "exchange/modExportWalk.h"

#include "exchange/modExchangeText.h"
#include "store/clsDbEngine.h"

#include <QSet>

clsExportWalk::clsExportWalk(clsDbDatabase* db, long lngFolder, WalkOptions options)
    : m_db(db), m_lngFolder(lngFolder), m_options(options) {}

QList<WalkItem> clsExportWalk::Children(long lngParent, int intLevel) {
    QList<WalkItem> out;
    // Every column only for a copy of whole rows; the writers need six.
    const QString columns = m_options.blnWithRows ? QStringLiteral("*")
                                                  : QStringLiteral("Id, Titel, URL, Beschreibung, Stichworte, Ordner");
    const QString from = QStringLiteral("SELECT %1 FROM Favoriten WHERE Trash=0 AND Parent=?").arg(columns);
    if (!m_options.blnOrdered) {
        Read(from, lngParent, intLevel, out);
        return out;
    }
    // Folders first, then bookmarks, each by title: two reads of the folder's rows, each sorted
    // by title on its own.
    Read(from + QStringLiteral(" AND Ordner<>0 ORDER BY Titel"), lngParent, intLevel, out);
    Read(from + QStringLiteral(" AND Ordner=0 ORDER BY Titel"), lngParent, intLevel, out);
    return out;
}

void clsExportWalk::Read(const QString& strSql, long lngParent, int intLevel, QList<WalkItem>& out) {
    auto rs = m_db->OpenRecordset(strSql, {qlonglong(lngParent)});
    if (m_columns.isEmpty())
        for (int i = 0; i < rs->FieldCount(); ++i)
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

    for (; !rs->EOF_(); rs->MoveNext()) {
        WalkItem item;
        item.lngId = long(rs->Field(iId).toLongLong());
        item.lngParent = lngParent;
        item.strTitel = text(iTitel);
        item.strURL = text(iURL);
        item.strBeschreibung = text(iBeschreibung);
        item.strStichworte = text(iStichworte);
        item.blnFolder = iOrdner >= 0 && rs->Field(iOrdner).toLongLong() != 0;
        item.intLevel = intLevel;
        if (m_options.blnWithRows)
            for (int i = 0; i < m_columns.size(); ++i)
                item.row << rs->Field(i);
        out << item;
    }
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
