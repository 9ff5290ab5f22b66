#pragma once
// One open store with its companions: the session and the objects that define, read and change
// the tree in it. A tree control owns one (or borrows the main window's); records always write
// through the main store.

#include <memory>

class clsDatabaseBase;
class clsDatabaseData;
class clsDatabaseDefinition;
class clsDatabaseRead;
class clsDbDatabase;

class clsStore {
public:
    clsStore();
    ~clsStore();
    clsStore(const clsStore&) = delete;
    clsStore& operator=(const clsStore&) = delete;

    clsDatabaseBase& cDatabaseBase() { return *m_base; }
    clsDatabaseRead& cDatabaseRead() { return *m_read; }
    clsDatabaseData& cDatabaseData() { return *m_data; }
    clsDatabaseDefinition& cDatabaseDefinition() { return *m_definition; }

    // The open connection, or nullptr.
    clsDbDatabase* db() const;

private:
    std::unique_ptr<clsDatabaseBase> m_base;
    std::unique_ptr<clsDatabaseRead> m_read;
    std::unique_ptr<clsDatabaseData> m_data;
    std::unique_ptr<clsDatabaseDefinition> m_definition;
};

// The store the user works on (the main window's tree); records write through it.
clsStore* MainStore();
void SetMainStore(clsStore* store);
