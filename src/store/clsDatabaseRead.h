#pragma once
// Read questions asked of the store: one entry as a record, ancestry, folder paths, the trash.

#include <QString>
#include <QVariantList>
#include <memory>

class clsBookmark;
class clsDbDatabase;
class clsStore;

class clsDatabaseRead {
public:
    explicit clsDatabaseRead(clsStore* parent = nullptr) : m_parent(parent) {}
    clsStore* Parent() const { return m_parent; }

    // Never null: a missing entry (or no open store) gives a record with lngId 0.
    std::unique_ptr<clsBookmark> GetBookmarkWithId(long lngId);
    // The entry of the first row's Id, or null when the query returns no row.
    std::unique_ptr<clsBookmark> GetBookmarkFromQuery(const QString& strQuery, const QVariantList& params = {});
    // True when lngParent is an ancestor of lngCheckForChild at any depth.
    bool EntryIsChild(long lngCheckForChild, long lngParent);
    // Titles of the folders above an entry, outermost first, joined by " / ".
    QString GetOrdnerStruktur(long lngFirstParent);
    long GetTrashId();
    bool HasSubitems(long lngId);

private:
    clsDbDatabase* db() const;
    clsStore* m_parent;
};
