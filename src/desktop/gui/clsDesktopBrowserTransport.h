#pragma once
// The standard browser through the desktop's own opener; the browser slots as processes.

#include "desktop/clsBrowserTransport.h"

class clsDesktopBrowserTransport : public clsProcessBrowserTransport {
public:
    bool OpenWithSystem(const QString& strURL, bool blnMaximized) override;
};

// Gives cExecuteBrowser the desktop opener, once; later calls change nothing.
void InstallDesktopBrowserTransport();
