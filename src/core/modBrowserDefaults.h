#pragma once
// The browsers installed on this machine, for the three browser slots of a first start, and
// the names the slots are shown by.

#include <QString>
#include <QStringList>

// Program paths found on the PATH, in slot order: a Firefox (or Firefox ESR), a Chromium, then
// one more browser if there is one; as many as were found, at most three.
QStringList FindInstalledBrowsers();

// The name a user knows a program by: the name of the desktop entry that starts it (its Exec
// names the same program file), looked up in the "applications" folders of XDG_DATA_HOME and
// XDG_DATA_DIRS, in German where the entry has a German name; without such an entry the
// program file's name. "" for an empty path.
QString BrowserProgramName(const QString& strProgram);

// How browser slot 1 to 3 is named in the menus and the options: by the program it holds
// (strProgram, else the slot's program from the settings), "Browser N" while it holds none.
QString BrowserSlotName(int intSlot, const QString& strProgram);
QString BrowserSlotName(int intSlot);
