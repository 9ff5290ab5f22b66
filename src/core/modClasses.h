#pragma once
// The application-wide service objects. They live from the first step of start-up to the
// last step of shutdown; every other part of the program reaches them through these pointers.

class clsExecuteBrowser;
class clsErrors;
class clsExport;
class clsImport;
class clsMenuLoadStruct;
class clsShortcuts;
class clsSettings;
class clsWindows;

extern clsExecuteBrowser* cExecuteBrowser;
extern clsErrors* cErrors;
extern clsExport* cExport;
extern clsImport* cImport;
extern clsMenuLoadStruct* cMenuLoadStruct;
extern clsShortcuts* cShortcuts;
extern clsSettings* cSettings;
extern clsWindows* cWindows;

// They are created and released by InitGlobalObjects/FreeGlobalObjects
// (desktop/modGlobalObjects.h), which know every class behind them.
