#pragma once
// Changes to the tree in the store: adding with the same-title rules, deleting into the trash
// or for good, emptying folders, moving with folder merge, removing temporary entries.

#include <QString>

class clsDbDatabase;
class clsStore;

class clsDatabaseData {
public:
    explicit clsDatabaseData(clsStore* parent = nullptr) : m_parent(parent) {}
    clsStore* Parent() const { return m_parent; }

    // Throws "Der Eintrag wurde inzwischen gelöscht." when the folder is gone (another program
    // deleted it since the tree was loaded), so nothing is added that no folder holds.
    void RequireFolder(long lngId);
    long AddFileToDb(long lngParent, const QString& strTitle, const QString& strURL, const QString& strDescription,
                     const QString& strKeywords, int intBewertung, bool blnForceAdding, bool blnOverwrite);
    long AddFolderToDb(long lngParent, const QString& strTitle, const QString& strDescription,
                       const QString& strKeywords, int intBewertung, bool blnForceAdding, bool blnOverwrite);
    // The trash Id when moved into the trash, -1 when the user said No, 0 when deleted for
    // good (and for Id 0).
    long DeleteEntry(long lngId, bool blnNeverAsk, bool blnDontUseTrash);
    bool EmptyFolder(long lngId);
    bool MoveEntry(long lngId, long lngTarget);
    void DeleteTemporaryItems();

private:
    clsDbDatabase* db() const;
    bool DeleteSubtree(long lngId);
    clsStore* m_parent;
};
