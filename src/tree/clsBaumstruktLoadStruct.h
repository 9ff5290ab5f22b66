#pragma once
// Fills a tree level by level from the entry table, in the configured order, with the icon and
// colour each entry's state calls for. Never loads the whole store: every call loads as many
// levels as asked, and adding a node that is already shown is silently skipped, so reloading a
// partly shown level only fills in what is missing.

#include <QDate>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

class BaumstrukturView;
class clsDbDatabase;

class clsBaumstruktLoadStruct {
public:
    // The tree whose nodes are filled.
    BaumstrukturView* Treeview() const { return m_view; }
    void setTreeview(BaumstrukturView* view) { m_view = view; }
    // The open store database the queries run on; null loads nothing.
    clsDbDatabase* db() const { return m_db; }
    void setDb(clsDbDatabase* db) { m_db = db; }
    // Folders-only mode of the owning tree.
    bool ShowOnlyFolders() const { return m_blnShowOnlyFolders; }
    void setShowOnlyFolders(bool v) { m_blnShowOnlyFolders = v; }

    // Loads the children of lngParent (0: the top level) and intAnzEbenen - 1 levels below
    // them (0: every level). lngSelEntry is selected when its node is created; lngExclude is
    // skipped with its subtree; blnShowTrash lets the trash folder appear on this level in
    // folders-only mode. Errors are swallowed: a level that cannot be read stays empty.
    bool GiveStruct(long lngParent, int intAnzEbenen, long lngSelEntry, long lngExclude, bool blnShowTrash);

    // Loads the chain of parents down to the entry, selects and expands its node. False for an
    // unknown id, an entry that is hidden from this tree, or a parent chain that is damaged
    // (it loops or misses an ancestor); the depth limit ends such a chain.
    bool GotoItem(long lngId, int intDepth = 0, long lngExclude = 0);

    // The node keys of a folder's level in the order the loader shows them; reading stops once
    // strUntilKey and the first shown key after it are found ("": the whole level).
    QStringList LevelKeys(long lngParent, bool blnShowTrash, const QString& strUntilKey = QString()) const;
    // The key of the entry that follows lngId in its level's order, empty when it comes last;
    // nothing when the order cannot be told without reading the whole level (no sort order
    // set, or lngId is gone). One pass over the level, no sorting of it.
    std::optional<QString> NextKeyInOrder(long lngParent, long lngId, bool blnShowTrash) const;
    // The settings that decide the colours of bookmark nodes, as one text to compare.
    static QString HighlightSettings();

    static QString FolderKey(long lngId) { return QStringLiteral("fo_") + QString::number(lngId); }
    static QString BookmarkKey(long lngId) { return QStringLiteral("fi_") + QString::number(lngId); }
    static QString KeyOf(long lngId, bool blnFolder) { return blnFolder ? FolderKey(lngId) : BookmarkKey(lngId); }
    // The number after the three-character prefix; 0 when it is no number.
    static long IdOfNodeKey(const QString& strKey);

    // "not_found" for a status of 400 or more, else "file".
    static QString BookmarkIcon(qint64 lngHTTPStatus);
    // As above, and "site:<host>" for a working bookmark whose host has a site icon.
    static QString BookmarkIcon(qint64 lngHTTPStatus, const QString& strURL);
    static inline const QString kSiteIconPrefix = QStringLiteral("site:");
    // The text colour of a bookmark node from the highlight settings, nullopt for the default
    // colour. The visit highlight wins over the rating highlight.
    static std::optional<qint64> BookmarkColor(int intBewertung, const QVariant& lastAccess,
                                               const QDate& today = QDate::currentDate());

    static constexpr int kMaxGotoDepth = 100;

private:
    QString LevelSql(bool blnShowTrash) const;
    void LoadLevel(long lngParent, int intAnzEbenen, long lngSelEntry, long lngExclude, bool blnShowTrash,
                   QSet<long>& visited);

    BaumstrukturView* m_view = nullptr;
    clsDbDatabase* m_db = nullptr;
    bool m_blnShowOnlyFolders = false;
};
