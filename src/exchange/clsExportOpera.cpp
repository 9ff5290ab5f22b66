#include "exchange/clsExportOpera.h"

#include "core/modFunctions.h"
#include "exchange/clsImportOpera.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "exchange/modExportWalk.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

namespace {
// The hotlist has no escapes: a line break inside a value would end the value and start a
// line of its own, so every line break becomes a blank.
QString oneLine(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}
} // namespace

bool clsExportOpera::DoExport(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders,
                              bool blnOverwrite) {
    Q_UNUSED(blnIncludeSubfolders);
    clsDbDatabase* db = MainDb();
    auto trans = db->BeginTrans();
    // The old file's entries are read in as temporary entries inside a savepoint of their own:
    // undoing it after the write leaves the store exactly as it was, its id counter included,
    // also when the write fails half-way.
    auto merge = db->BeginTrans();
    if (!blnOverwrite && FileExists(strToFileName)) {
        // A file whose entries could not be read (too large, no access) is left as it is:
        // replacing it would lose them. The read error has been shown.
        clsImportOpera old;
        if (!old.DoImport(strToFileName, lngFolder, 255, false) && old.ReadFailed())
            return false;
    }

    clsTextFileWriter out(strToFileName);
    if (!out.Open()) {
        ReportWriteError(strToFileName, out.ErrorString());
        return false;
    }
    out.WriteLine(QStringLiteral("Opera Hotlist version 2.0"));
    out.WriteLine();

    clsExportWalk walk(db, lngFolder, ExportWalkOptions());
    const qint64 total = walk.CountEntries();
    qint64 done = 0;
    walk.onEntry = [&](const WalkItem& e) {
        out.WriteLine(e.blnFolder ? QStringLiteral("#FOLDER") : QStringLiteral("#URL"));
        out.WriteLine(QStringLiteral("\tNAME=") + oneLine(e.strTitel));
        if (!e.blnFolder)
            out.WriteLine(QStringLiteral("\tURL=") + oneLine(e.strURL));
        out.WriteLine(QStringLiteral("\tDESCRIPTION=") + oneLine(e.strBeschreibung));
        out.WriteLine();
        if ((++done & 1023) == 0)
            ExchangeProgress(done, total);
    };
    walk.onLeave = [&out](const WalkItem&) { out.WriteLine(QStringLiteral("-")); };
    walk.Run();

    if (!out.Commit()) {
        ReportWriteError(strToFileName, out.ErrorString());
        return false;
    }
    merge.reset();
    MainData().DeleteTemporaryItems();
    trans->Commit();
    ExchangeProgress(total, total);
    return true;
}
