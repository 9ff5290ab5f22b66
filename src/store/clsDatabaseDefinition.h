#pragma once
// The layout of a store: creating a new one, bringing older layouts up to date on every open,
// recreating the trash folder and rebuilding the entry table when addresses are long texts.

#include <QList>
#include <QString>

class clsDbDatabase;
class clsStore;
struct DbField;

class clsDatabaseDefinition {
public:
    explicit clsDatabaseDefinition(clsStore* parent = nullptr) : m_parent(parent) {}

    clsStore* Parent() const { return m_parent; }

    // Creates a new, empty store file (replacing a file of that name) with its two rows.
    void CreateDB(const QString& strFilename);
    // Brings any older layout up to the current one; changes nothing on a current store.
    void UpdateNewest(clsDbDatabase* db = nullptr);
    void UpdateVer260(clsDbDatabase* db = nullptr);
    void UpdateVer300(clsDbDatabase* db = nullptr);
    // Rebuilds the entry table with the current layout, keeping every row and Id.
    void ConvertURLToText();
    // Adds a trash folder under the root and returns its Id; 0 without a database.
    long CreateTrash(clsDbDatabase* db = nullptr);

    // True when the database has the layout of a store of any generation (the entry table with
    // the fields every generation had). Reads only: a foreign file is left as it is.
    static bool IsStoreLayout(clsDbDatabase* db);

    static QList<DbField> FavoritenFields();
    static QList<DbField> SyncFields();

private:
    clsDbDatabase* Resolve(clsDbDatabase* db) const;
    static void CreateFavoritenTable(clsDbDatabase* db);
    static void CreateSyncTable(clsDbDatabase* db);
    static void CreateIndexes(clsDbDatabase* db);
    static void CreateTemporaryIndex(clsDbDatabase* db);

    clsStore* m_parent;
};
