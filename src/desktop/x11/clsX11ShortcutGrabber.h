#pragma once
// Global shortcuts on X11: a passive grab on the root window for each configured combination,
// each with and without Num Lock and Caps Lock, since those count as modifiers there. The X
// server then sends the program exactly these key presses and no other key.

#include "desktop/clsShortcuts.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <cstdint>

struct xcb_connection_t;
struct _XCBKeySymbols;

class clsX11ShortcutGrabber : public GlobalShortcutBackend, public QAbstractNativeEventFilter {
public:
    clsX11ShortcutGrabber();
    ~clsX11ShortcutGrabber() override;

    bool Available() const override { return m_connection != nullptr; }
    QList<ShortcutCombination> Grab(const QList<ShortcutCombination>& combinations) override;
    void Release() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The X key symbols that stand for a settings key code (several for keys a layout may name
    // differently); empty for codes without a key.
    static QList<uint32_t> KeysymsOfVirtualKey(int intKeyCode);

private:
    struct Grabbed {
        uint8_t keycode;
        uint16_t modifiers;
        ShortcutCombination combination;
    };
    uint16_t NumLockMask();

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    _XCBKeySymbols* m_symbols = nullptr;
    QList<Grabbed> m_grabbed;
    // Queued key calls die with the grabber.
    QObject m_context;
};
