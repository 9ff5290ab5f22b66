/*
 * Runs the synchronisation imports and exports inside cErrors->Guard. Each counter starts at 0 and
 * keeps that value when ImportAll or ExportAll does not return. The progress window lives on the
 * stack only for the run.
 */
#include "exchange/gui/modSynchronizeGui.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "exchange/clsSynchronize.h"
#include "exchange/frmSynchronizeProgress.h"

int SynchronizeImportAll(QWidget* owner) {
    int ran = 0;
    cErrors->Guard([&] {
        clsSynchronize sync;
        frmSynchronizeProgress progress(owner);
        ran = sync.ImportAll(&progress);
    });
    return ran;
}

int SynchronizeExportAll() {
    int ran = 0;
    cErrors->Guard([&] { ran = clsSynchronize().ExportAll(); });
    return ran;
}
