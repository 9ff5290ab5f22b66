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
// refused with a message naming the entry (0 is returned, nothing is stored). While a
// clsSkipExisting scope is on, a bookmark already in the folder is left out (its id is returned).
long AddImportedBookmark(long lngParent, const QString& strTitle, const QString& strURL, const QString& strDescription,
                         int intBewertung, bool blnForceAdding, bool blnOverwrite,
                         const QString& strKeywords = QString(), const EntryDates* dates = nullptr);

// One message for the entries of a run that were refused for an over-long address: the entry by
// name when it is the only one, else their number. Nothing when count is 0.
void ReportOverlongAddresses(qint64 count, const QString& strFirstTitle);

// "Skip what is already there": while a scope that is on lives, AddImportedBookmark leaves out a
// bookmark whose title and address already stand in its target folder, and counts it. Only what
// was in the store before the outermost scope began counts as there, so a source that holds the
// same bookmark twice still brings both the first time, and nothing the second time. Scopes
// nest: an inner one joins the outer one, which alone reports. A scope that is off changes
// nothing and costs nothing, so imports that do not ask for it run as before.
class clsSkipExisting {
public:
    explicit clsSkipExisting(bool blnOn = true);
    ~clsSkipExisting();
    clsSkipExisting(const clsSkipExisting&) = delete;
    clsSkipExisting& operator=(const clsSkipExisting&) = delete;

    // Entries left out so far by this scope and the ones it joined (0 for one that is off).
    qint64 Skipped() const;
    // "12 Einträge übersprungen, weil schon vorhanden" as an information when anything was left
    // out; only the outermost scope speaks. Called when the run succeeded: after a failed run the
    // store is rolled back and the number would mean nothing.
    void Report() const;

private:
    bool m_on = false;
    bool m_outermost = false;
};
