#pragma once
// The walk every exporter makes over a folder of a store: depth first, a folder's whole subtree
// before its next sibling, the trash never reached, the chosen folder itself not visited.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <string>
#include <vector>

class clsDbDatabase;

struct WalkItem {
    long lngId = 0;
    long lngParent = 0;
    QString strTitel;
    QString strURL;
    QString strBeschreibung;
    QString strStichworte;
    // The store's date texts, empty when not set.
    QString datAdded;
    QString LastAccess;
    QString datEdited;
    QString strKurzwort; // the browser's keyword that opens the address
    bool blnFolder = false;
    int intLevel = 0; // 0 for the chosen folder's children
    QVariantList row; // every column, only when asked for
};
// Moved in memory as a whole when a list of 100,000 of them grows.
Q_DECLARE_TYPEINFO(WalkItem, Q_RELOCATABLE_TYPE);

// The same entry as the engine holds its texts (UTF-8), for writers that put them out as
// bytes; the views are valid during the call only.
struct WalkBytes {
    long lngId = 0;
    bool blnFolder = false;
    int intLevel = 0;
    QByteArrayView title;
    QByteArrayView url;
    QByteArrayView description;
    QByteArrayView keywords;
    QByteArrayView added; // the store's date texts, empty when not set
    QByteArrayView visited;
    QByteArrayView edited;
    QByteArrayView shortcut; // the browser's keyword that opens the address
};

struct WalkOptions {
    bool blnOrdered = true; // folders first, each group by title; otherwise in the order added
    bool blnIncludeSubfolders = true;
    bool blnWithRows = false;
};

// The walk of the file exporters: sorted unless the tree's sorting is set to nothing, so that an
// import followed by an export keeps the source's order.
WalkOptions ExportWalkOptions();

class clsExportWalk {
public:
    clsExportWalk(clsDbDatabase* db, long lngFolder, WalkOptions options);

    // Called for every entry in walk order.
    std::function<void(const WalkItem&)> onEntry;
    // Called when a folder's children are all done.
    std::function<void(const WalkItem&)> onLeave;
    // The same two as bytes; when set, they are called instead of the ones above.
    std::function<void(const WalkBytes&)> onEntryBytes;
    std::function<void(const WalkBytes&)> onLeaveBytes;

    void Run();
    // Column names of WalkItem::row (after Run started).
    const QStringList& Columns() const { return m_columns; }
    // Entries below the chosen folder, trash excluded; 0 unless someone follows the progress.
    qint64 CountEntries();

private:
    static constexpr int kFields = 8;
    // One row of the walk; its texts are slices of m_text.
    struct Node {
        qint64 id = 0;
        qint64 parent = 0;
        // title, address, description, keywords, added, visited, edited, shortcut: offset into m_text
        qsizetype text[kFields] = {};
        int length[kFields] = {};
        qsizetype keyAt = 0; // the title's primary sort key in m_keys
        int keyLength = 0;
        bool folder = false;
    };
    // Reads every entry the walk can reach into m_nodes and sorts them into m_order: grouped by
    // parent, each group in walk order.
    void ReadAll();
    QByteArrayView Text(const Node& n, int field) const {
        return QByteArrayView(m_text).sliced(n.text[field], n.length[field]);
    }
    WalkItem Item(size_t node, int intLevel) const;
    WalkBytes Bytes(size_t node, int intLevel) const;

    clsDbDatabase* m_db;
    long m_lngFolder;
    WalkOptions m_options;
    QStringList m_columns;
    std::vector<Node> m_nodes;
    std::vector<QVariantList> m_rows; // every column per node, with blnWithRows only
    QByteArray m_text;
    std::u16string m_keys;
    std::vector<uint32_t> m_order;
};
