#pragma once
// The open store that every import and export works on.

class clsDatabaseData;
class clsDbDatabase;

// The main store's connection; throws DbError when no store is open.
clsDbDatabase* MainDb();
clsDatabaseData& MainData();
