#pragma once
// Addresses into and out of the tree: the addresses on a clipboard become bookmarks in one
// folder, and entries leave the tree by drag and drop as the formats that browsers, file
// managers and text editors take.

#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;
class clsStore;

// The clipboard format that marks a copy made by the tree itself (an entry, not an address the
// user copied elsewhere). Its content is the entry's id.
inline QString TreeEntryMimeType() {
    return QStringLiteral("application/x-linkhort-entry");
}

struct PastedAddresses {
    QStringList urls;
    // Lines that held something other than an address (blank lines do not count).
    int intIgnored = 0;
};

// The addresses of a clipboard: a URI list (comment lines skipped), else each line of the text
// that is an address as the clipboard watcher takes them ("http://", "https://", "ftp://",
// "www.") without blanks inside. Addresses that begin with "www." get "http://".
PastedAddresses AddressesFromMime(const QMimeData* data);
PastedAddresses AddressesFromText(const QString& strText);

// Adds one bookmark per address to the folder, titled with the address, in one transaction;
// the ids in the order of the addresses.
QList<long> AddAddressBookmarks(clsStore* store, long lngFolder, const QStringList& urls);

// What a drag of these entries out of the tree offers: text/uri-list, text/x-moz-url (address
// and title per entry, UTF-16) and plain text (one address a line). Folders add nothing; the
// data has no formats when no entry is a bookmark with an address. The caller owns the data.
QMimeData* EntriesMimeData(clsStore* store, const QList<long>& ids);

// The message for lines that were no addresses.
QString IgnoredLinesText(int intIgnored);
