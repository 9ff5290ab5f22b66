#pragma once
// Process start of the GUI program.

#include <QString>

// Runs the program; returns the process exit code.
int Main(int argc, char** argv);

// Name of the local socket by which a running instance is found: the application title and the user.
QString InstanceServerName();
