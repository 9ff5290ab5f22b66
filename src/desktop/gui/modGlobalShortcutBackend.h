#pragma once
// The one place that picks how global shortcuts are taken on the running desktop.

#include <memory>

class GlobalShortcutBackend;

// X11: passive key grabs on the root window. Elsewhere the desktop portal's global shortcuts when
// the desktop offers them, else a backend that is not available, so the options page says the
// shortcuts cannot be used on this desktop.
std::unique_ptr<GlobalShortcutBackend> CreateGlobalShortcutBackend();
