#pragma once
// Writes a folder of the open store as a Netscape bookmark file.

#include <QString>

class clsExportNetscape {
public:
    // Replaces strToFileName with the folder's contents (subfolders always). Without
    // blnOverwrite the entries of an existing target file are kept in the output. False (and
    // the old file untouched) when the file cannot be written.
    bool DoExport(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite);

    // A description as the lines that follow "<DD>": references for markup, "<br>" at each line break.
    static QString DescriptionText(const QString& strDescription);
};
