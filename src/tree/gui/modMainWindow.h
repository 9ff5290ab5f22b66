#pragma once
// What the main window offers to the dialogs that work on the open store. The main window
// fills it when it is created and clears it when it goes; every member may be empty before.

#include <QString>
#include <functional>

class ctlBaumstruktur;

struct MainWindowAccess {
    // The main window's tree control (the open store's session is MainStore()).
    std::function<ctlBaumstruktur*()> tree;
    // Closes the open store as the main window does (sync export, FTP upload offer, ...).
    std::function<void()> closeDB;
    // Opens a store as the main window does; false when it could not be opened.
    std::function<bool(const QString& strFilename, const QString& strPassword)> loadDatabase;
    // The main window reloads its tree at its next activation.
    std::function<void()> needToReloadStruct;
};

MainWindowAccess& MainWindow();
