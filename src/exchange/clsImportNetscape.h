#pragma once
// Reads a Netscape bookmark file (the HTML bookmark file that browsers export) into a folder of
// the open store.

#include <QString>

class clsImportNetscape {
public:
    // True when the file carried the bookmark-file header; otherwise "NoValidLKHFile" is shown
    // (unless blnDoNotDisplayErrors) and nothing is imported. lngToFolder 0 means the root.
    bool DoImport(const QString& strFilename, long lngToFolder, int intBewertung, bool blnDoNotDisplayErrors,
                  bool blnOverwrite);

    // The href of the first link tag of a text, quoted or not; empty when there is none.
    static QString ExtractHref(const QString& strLine);
};
