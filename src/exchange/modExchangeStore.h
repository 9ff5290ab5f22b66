#pragma once
// The open store that every import and export works on.

class clsDatabaseData;
class clsDbDatabase;
struct EntryDates;

// The main store's connection; throws DbError when no store is open.
clsDbDatabase* MainDb();
clsDatabaseData& MainData();

#include <QString>

// The longest address an import takes (in characters); a longer one is no address anybody can
// open, and storing it would only bloat the store.
constexpr int kMaxImportedURLLength = 64 * 1024;

// AddFileToDb for a bookmark read from a file: an address longer than kMaxImportedURLLength is
// refused with a message naming the entry (0 is returned, nothing is stored).
long AddImportedBookmark(long lngParent, const QString& strTitle, const QString& strURL, const QString& strDescription,
                         int intBewertung, bool blnForceAdding, bool blnOverwrite,
                         const QString& strKeywords = QString(), const EntryDates* dates = nullptr);
