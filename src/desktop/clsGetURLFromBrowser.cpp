#include "desktop/clsGetURLFromBrowser.h"

#include "core/modClasses.h"
#include "desktop/clsDDE.h"
#include "desktop/clsExecuteBrowser.h"

clsGetURLFromBrowser::clsGetURLFromBrowser() : m_dde(std::make_unique<clsDDE>(cExecuteBrowser)) {
    // The same view of running programs the launcher has, so tests that script it script both.
    if (cExecuteBrowser)
        m_dde->setTransport(std::make_unique<clsDdeProcessTransport>(&cExecuteBrowser->Transport()));
}

clsGetURLFromBrowser::~clsGetURLFromBrowser() = default;

clsURL clsGetURLFromBrowser::GetURL(int enbBrowser) {
    clsURL result;
    if (!m_dde->InitiateSession(enbBrowser, false))
        return result;
    result.setStrURL(m_dde->GetURL(enbBrowser));
    result.setStrTitle(m_dde->GetTitle(enbBrowser));
    return result;
}
