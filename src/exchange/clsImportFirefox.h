#pragma once
// Reads the bookmarks of a Firefox profile (its places.sqlite) into a folder of the open store.
// The database is read from a copy: the original is never opened, so a running Firefox and its
// lock neither matter nor notice.

#include <QString>

class clsImportFirefox {
public:
    // strProfile is the profile folder or its places.sqlite. The bookmarks menu goes into the
    // folder itself, the toolbar and the other bookmarks into folders of their own; tags become
    // keywords, separators and saved queries are left out. False, after a message, when the
    // file cannot be read; the store is then unchanged.
    bool DoImport(const QString& strProfile, long lngToFolder, bool blnOverwrite);

    // The database file a profile folder (or the file itself) names.
    static QString PlacesFile(const QString& strProfile);
};
