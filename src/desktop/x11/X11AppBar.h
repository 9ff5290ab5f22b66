#pragma once
// The X11 side of the screen-edge bar: the window type that window managers give a bar, and the
// strip of the screen it reserves (_NET_WM_STRUT and _NET_WM_STRUT_PARTIAL). Everything here does
// nothing on other platforms; X11AppBarAvailable() tells whether the running window manager
// honours reserved strips at all.

#include "desktop/clsAppBarGeometry.h"

class QWidget;

// True on X11 when the window manager lists _NET_WM_STRUT_PARTIAL among what it supports.
bool X11AppBarAvailable();
// Marks the window as a dock (a bar) or gives it back the utility type of a tool window. Set it
// before the window is shown: window managers read the type when they take the window on.
void X11SetDockType(QWidget* window, bool blnDock);
// Reserves the strip; an all-zero strut gives it back.
void X11SetStrut(QWidget* window, const AppBarStrut& strut);
