#pragma once
// Reads the page a running browser of a slot shows, without ever starting the browser.

#include "desktop/clsURL.h"

#include <memory>

class clsDDE;
class DdeTransport;

class clsGetURLFromBrowser {
public:
    clsGetURLFromBrowser();
    ~clsGetURLFromBrowser();
    clsGetURLFromBrowser(const clsGetURLFromBrowser&) = delete;
    clsGetURLFromBrowser& operator=(const clsGetURLFromBrowser&) = delete;

    // Browser numbers 1 to 3; two empty texts when the browser does not run or tells nothing.
    clsURL GetURL(int enbBrowser);

    clsDDE& DDE() { return *m_dde; }

private:
    std::unique_ptr<clsDDE> m_dde;
};
