#pragma once
// Reads the bookmarks of a Firefox profile (its places.sqlite) into a folder of the open store.
// The database is read from a copy: the original is never opened, so a running Firefox and its
// lock neither matter nor notice. The copy lies in a folder only the user can enter and is
// removed as soon as it is open; what a killed import left is removed by the next one.

#include <QString>

class clsImportFirefox {
public:
    // strProfile is the profile folder or its places.sqlite. The bookmarks menu goes into the
    // folder itself, the toolbar, the other and the mobile bookmarks into folders of their own;
    // tags become keywords, separators and saved queries are left out. A bookmark that already
    // stands in its folder with the same title and address is skipped (and counted), a folder of
    // the same name is reused, so importing a profile again adds only what is new. False, after
    // a message, when the file cannot be read or is damaged; the store is then unchanged.
    bool DoImport(const QString& strProfile, long lngToFolder, bool blnOverwrite);

    // The database file a profile folder (or the file itself) names.
    static QString PlacesFile(const QString& strProfile);
};
