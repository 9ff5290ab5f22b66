#pragma once
// The walk every exporter makes over a folder of a store: depth first, a folder's whole subtree
// before its next sibling, the trash never reached, the chosen folder itself not visited.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class clsDbDatabase;

struct WalkItem {
    long lngId = 0;
    long lngParent = 0;
    QString strTitel;
    QString strURL;
    QString strBeschreibung;
    QString strStichworte;
    bool blnFolder = false;
    int intLevel = 0; // 0 for the chosen folder's children
    QVariantList row; // every column, only when asked for
};
// Moved in memory as a whole when a list of 100,000 of them grows.
Q_DECLARE_TYPEINFO(WalkItem, Q_RELOCATABLE_TYPE);

struct WalkOptions {
    bool blnOrdered = true; // folders first, each group by title
    bool blnIncludeSubfolders = true;
    bool blnWithRows = false;
};

class clsExportWalk {
public:
    clsExportWalk(clsDbDatabase* db, long lngFolder, WalkOptions options);

    // Called for every entry in walk order.
    std::function<void(const WalkItem&)> onEntry;
    // Called when a folder's children are all done.
    std::function<void(const WalkItem&)> onLeave;

    void Run();
    // Column names of WalkItem::row (after Run started).
    const QStringList& Columns() const { return m_columns; }
    // Entries below the chosen folder, trash excluded; 0 unless someone follows the progress.
    qint64 CountEntries();

private:
    // Reads every entry the walk can reach, grouped by parent and in walk order, into m_children.
    void ReadAll();
    // The children of a folder (taken out of m_children: each folder is entered once).
    QList<WalkItem> Children(long lngParent, int intLevel);

    clsDbDatabase* m_db;
    long m_lngFolder;
    WalkOptions m_options;
    QStringList m_columns;
    QHash<long, QList<WalkItem>> m_children;
};
