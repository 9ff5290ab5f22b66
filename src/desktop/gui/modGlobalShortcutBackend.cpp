/*
 * Chooses the global shortcut backend for this session: the X11 key grabber on the xcb platform
 * when built with it and available, else the desktop portal when it answers, else a backend that
 * reports itself unavailable and grabs nothing.
 */
#include "desktop/gui/modGlobalShortcutBackend.h"

#include "desktop/clsShortcuts.h"
#include "desktop/gui/clsPortalShortcuts.h"

#include <QGuiApplication>

#ifdef LKH_HAVE_XCB
#include "desktop/x11/clsX11ShortcutGrabber.h"
#endif

namespace {
class UnavailableBackend : public GlobalShortcutBackend {
public:
    bool Available() const override { return false; }
    QList<ShortcutCombination> Grab(const QList<ShortcutCombination>&) override { return {}; }
    void Release() override {}
};
} // namespace

std::unique_ptr<GlobalShortcutBackend> CreateGlobalShortcutBackend() {
#ifdef LKH_HAVE_XCB
    // Any other platform, or an X11 grabber that reports itself unavailable, falls through to the
    // portal.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto grabber = std::make_unique<clsX11ShortcutGrabber>();
        if (grabber->Available())
            return grabber;
    }
#endif
    // Where programs cannot take keys themselves, the desktop portal may do it for them.
    auto portal = std::make_unique<clsPortalShortcuts>();
    if (portal->Available())
        return portal;
    return std::make_unique<UnavailableBackend>();
}
