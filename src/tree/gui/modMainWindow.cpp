/*
 * Keeps one function-local MainWindowAccess that every caller shares, created on first use.
 */
#include "tree/gui/modMainWindow.h"

MainWindowAccess& MainWindow() {
    static MainWindowAccess access;
    return access;
}
