#pragma once
// Identity shared by the GUI program and the command-line tool.

#include <QString>

// Application title and settings name.
inline constexpr const char* kApplicationTitle = "LKH3";
// The program's name as message boxes and questions carry it in their title bar.
inline constexpr const char* kMessageCaption = "Linkhort";

// Sets the application name so that data folders are the same for both programs.
void SetApplicationIdentity();

// The store opened when the program is started without one: <data folder>/Bookmarks.lkh.
QString DefaultStorePath();
