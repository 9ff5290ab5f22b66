#pragma once
// Writes a folder of the open store as an Opera hotlist.

#include <QString>

class clsExportOpera {
public:
    // Replaces strToFileName (subfolders always). Without blnOverwrite the entries of an existing
    // hotlist are kept in the output. False (old file untouched) when the file cannot be written.
    bool DoExport(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders, bool blnOverwrite);
};
