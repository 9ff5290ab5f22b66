#pragma once
// The browsers installed on this machine, for the three browser slots of a first start.

#include <QStringList>

// Program paths found on the PATH, in slot order: a Firefox (or Firefox ESR), a Chromium, then
// one more browser if there is one; as many as were found, at most three.
QStringList FindInstalledBrowsers();
