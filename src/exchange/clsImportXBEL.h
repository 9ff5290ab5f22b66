#pragma once
// Reads an XBEL file (the XML bookmark file that KDE, GNOME and other Linux programs share)
// into a folder of the open store.

#include <QString>

class clsImportXBEL {
public:
    // Folders, bookmarks, titles, addresses, descriptions and the added, visited and modified
    // dates; separators, aliases and program data are passed over. A file that is no XBEL or
    // no well-formed XML changes nothing and says why. lngToFolder 0 means the root.
    bool DoImport(const QString& strFilename, long lngToFolder, int intBewertung, bool blnOverwrite);

    // The store's date text of an XBEL date (W3C date and time, UTC or with an offset); a null
    // text when it is none.
    static QString DateOfAttribute(const QString& strValue);
};
