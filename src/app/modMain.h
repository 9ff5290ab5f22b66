#pragma once
// Process start of the GUI program.

#include <QString>

class QTranslator;
class frmMain;

// Runs the program; returns the process exit code.
int Main(int argc, char** argv);

// Starts the main window with the command line and runs the application's loop until the
// window closes; the window is deleted only after the loop has returned.
int RunMainWindow(frmMain* main, const QString& strCommandLine);

// Name of the local socket by which a running instance is found: the application title and the user.
QString InstanceServerName();

// Loads Qt's German texts for its own dialogs (file, colour, folder) and buttons; the installed
// translator, owned by the application, or null when the translations are not installed.
QTranslator* InstallQtTranslations();
