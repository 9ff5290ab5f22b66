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

    // True when the last DoImport could not read the file at all (too large, not a regular
    // file, no access), as opposed to a file that was read but is no bookmark file.
    bool ReadFailed() const { return m_blnReadFailed; }
    // The href of the first link tag of a text, quoted or not; empty when there is none.
    static QString ExtractHref(const QString& strLine);

private:
    bool m_blnReadFailed = false;
};
