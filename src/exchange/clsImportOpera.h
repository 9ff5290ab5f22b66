#pragma once
// Reads an Opera hotlist (".adr") into a folder of the open store.

#include <QString>

class clsImportOpera {
public:
    // True when the hotlist header was found; otherwise "NoValidLKHFile" and nothing imported.
    // lngToFolder 0 means the root.
    bool DoImport(const QString& strFilename, long lngToFolder, int intBewertung, bool blnOverwrite);
};
