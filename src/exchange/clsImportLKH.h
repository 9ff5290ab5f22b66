#pragma once
// Copies a folder tree of another store into a folder of the open store.

class clsStore;

class clsImportLKH {
public:
    // Copies the subtree below lngImportFolder of db into lngToFolder of the open store; folders
    // of equal title merge, bookmarks of equal title are skipped. False, with the open store
    // unchanged, when anything failed (the engine's number is kept in LastError()).
    bool DoImport(clsStore* db, long lngImportFolder, long lngToFolder);
    int LastError() const { return m_lastError; }

private:
    int m_lastError = 0;
};
