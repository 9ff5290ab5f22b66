/*
 * Dispatches a dropped file by format name to the global importer inside cErrors->Guard. Any other
 * format name, or an import that does not return, leaves the result false.
 */
#include "exchange/modDropImport.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "exchange/clsImport.h"

bool ImportDroppedFile(const QString& strFormat, const QString& strPath, long lngFolder) {
    bool ok = false;
    cErrors->Guard([&] {
        if (strFormat == QLatin1String("netscape"))
            ok = cImport->Netscape(strPath, lngFolder, 0, true, false);
        else if (strFormat == QLatin1String("opera"))
            ok = cImport->Opera(strPath, lngFolder, 0, false);
    });
    return ok;
}
