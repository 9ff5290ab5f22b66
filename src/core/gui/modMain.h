#pragma once
// Process start of the GUI program.

#include <QString>

class QTranslator;

// Runs the program; returns the process exit code.
int Main(int argc, char** argv);

// Name of the local socket by which a running instance is found: the application title and the user.
QString InstanceServerName();

// Loads Qt's German texts for its own dialogs (file, colour, folder) and buttons; the installed
// translator, owned by the application, or null when the translations are not installed.
QTranslator* InstallQtTranslations();
