/*
 * Defines the shared service pointers, each of which stays null until start-up assigns it.
 */
#include "core/modClasses.h"

clsExecuteBrowser* cExecuteBrowser = nullptr;
clsErrors* cErrors = nullptr;
clsExport* cExport = nullptr;
clsImport* cImport = nullptr;
clsMenuLoadStruct* cMenuLoadStruct = nullptr;
clsShortcuts* cShortcuts = nullptr;
clsSettings* cSettings = nullptr;
clsWindows* cWindows = nullptr;
