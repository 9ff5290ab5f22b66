/*
 * Creates the eight application-wide service objects behind the global pointers and deletes them
 * again, leaving each pointer null.
 */
#include "desktop/modGlobalObjects.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/clsWindows.h"
#include "core/modClasses.h"
#include "desktop/clsExecuteBrowser.h"
#include "desktop/clsMenuLoadStruct.h"
#include "desktop/clsShortcuts.h"
#include "exchange/clsExport.h"
#include "exchange/clsImport.h"

namespace {
// Nulling the pointer after the delete means a second FreeGlobalObjects call deletes only null
// pointers, which does nothing, and no stale address stays behind.
template <typename T> void release(T*& p) {
    delete p;
    p = nullptr;
}
} // namespace

void InitGlobalObjects() {
    cExecuteBrowser = new clsExecuteBrowser;
    cErrors = new clsErrors;
    cExport = new clsExport;
    cImport = new clsImport;
    cMenuLoadStruct = new clsMenuLoadStruct;
    cShortcuts = new clsShortcuts;
    cSettings = new clsSettings;
    cWindows = new clsWindows;
}

void FreeGlobalObjects() {
    release(cExecuteBrowser);
    release(cErrors);
    release(cExport);
    release(cImport);
    release(cMenuLoadStruct);
    release(cShortcuts);
    release(cSettings);
    release(cWindows);
}
