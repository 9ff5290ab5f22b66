#pragma once
// What the desktop the program runs on offers: a notification area for the tray icon, and screen
// edges a bar can reserve. The widget library installs the real checks when it first needs
// them; until then (and in the command-line tool) nothing is known and both count as there.
// Tests put their own answers in place.

#include <functional>

std::function<bool()>& DesktopTrayAvailable();
std::function<bool()>& DesktopEdgeReservable();

// The answers, with an unset check counting as yes.
bool blnDesktopTrayAvailable();
bool blnDesktopEdgeReservable();
