#pragma once
// Changes to the tree in the store: adding with the same-title rules, deleting into the trash
// or for good, emptying folders, moving with folder merge, removing temporary entries.

#include <QSet>
#include <QString>

class clsDbDatabase;
class clsStore;

// Dates that an import brings along from its source, as store date texts; a null value is not
// given (a new entry then gets the current time as its creation date and no other date).
struct EntryDates {
    QString datAdded;
    QString LastAccess;
    QString datEdited;
    bool Any() const { return !datAdded.isNull() || !LastAccess.isNull() || !datEdited.isNull(); }
};

class clsDatabaseData {
public:
    explicit clsDatabaseData(clsStore* parent = nullptr) : m_parent(parent) {}
    clsStore* Parent() const { return m_parent; }

    // Throws "Der Eintrag wurde inzwischen gelöscht." when the folder is gone (another program
    // deleted it since the tree was loaded), so nothing is added that no folder holds.
    void RequireFolder(long lngId);
    // dates: what the source knows of the entry; they are stored with a new entry and with one
    // that is overwritten, never on an entry that is only reused.
    long AddFileToDb(long lngParent, const QString& strTitle, const QString& strURL, const QString& strDescription,
                     const QString& strKeywords, int intBewertung, bool blnForceAdding, bool blnOverwrite,
                     const EntryDates* dates = nullptr);
    long AddFolderToDb(long lngParent, const QString& strTitle, const QString& strDescription,
                       const QString& strKeywords, int intBewertung, bool blnForceAdding, bool blnOverwrite,
                       const EntryDates* dates = nullptr);
    // Stores a browser's keyword with an imported entry (nothing for an empty one, so a keyword
    // already there stays); a store without the column (opened read-only) ignores it.
    void SetKurzwort(long lngId, const QString& strKurzwort);
    // The trash Id when moved into the trash, -1 when the user said No, 0 when deleted for
    // good (and for Id 0).
    long DeleteEntry(long lngId, bool blnNeverAsk, bool blnDontUseTrash);
    bool EmptyFolder(long lngId);
    bool MoveEntry(long lngId, long lngTarget);
    void DeleteTemporaryItems();

    // While an import run is open, a bookmark that the run added or overwrote is not overwritten
    // again: a later namesake from the same source overwrites the next namesake in the folder,
    // or is added. Runs nest; clsImportRun opens one for a scope.
    void BeginImportRun();
    void EndImportRun();

private:
    int m_importRuns = 0;
    QSet<long> m_takenInRun;
    qint64 m_runLastOldId = -1; // the largest id when the run began; -1 when unknown
    bool TakenInRun(long lngId) const;
    clsDbDatabase* db() const;
    bool DeleteSubtree(long lngId);
    clsStore* m_parent;
};

class clsImportRun {
public:
    explicit clsImportRun(clsDatabaseData& data) : m_data(data) { m_data.BeginImportRun(); }
    ~clsImportRun() { m_data.EndImportRun(); }
    clsImportRun(const clsImportRun&) = delete;
    clsImportRun& operator=(const clsImportRun&) = delete;

private:
    clsDatabaseData& m_data;
};
