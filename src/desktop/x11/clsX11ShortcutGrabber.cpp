/*
 * Takes global shortcuts on X11 by grabbing keys on the root window and turning matching key
 * events back into calls with settings key codes. The constructor finds the connection, the root
 * window and the key symbol table, and hooks the grabber into Qt's native event stream. Grab turns
 * each combination's key code into keysyms, then into the keycodes of the current keyboard map,
 * and grabs each keycode under four lock states. nativeEventFilter matches incoming keys against
 * the recorded grabs and queues KeyPressed. m_grabbed is the shared record: Release ungrabs what
 * it lists, and the filter passes everything through while it is empty.
 */
#include "desktop/x11/clsX11ShortcutGrabber.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {
// Alt is Mod1 and Super (the logo key) Mod4 in every common keyboard map.
constexpr uint16_t kModifierMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Error code of a grab that another client already holds. Only this error marks a combination
// busy; any other failure just skips that one grab.
constexpr uint8_t kBadAccess = 10;
constexpr uint32_t kNumLockSym = 0xff7f;

// A combination can only set the four modifiers of kModifierMask; Grab adds the lock bits.
// Example: Control plus Alt gives CONTROL | MOD_1.
uint16_t ModifiersOf(const ShortcutCombination& c) {
    uint16_t m = 0;
    if (c.blnShift)
        m |= XCB_MOD_MASK_SHIFT;
    if (c.blnControl)
        m |= XCB_MOD_MASK_CONTROL;
    if (c.blnAlt)
        m |= XCB_MOD_MASK_1;
    if (c.blnSuper)
        m |= XCB_MOD_MASK_4;
    return m;
}
} // namespace

// Letters map to their lower-case keysym, so vk 'C' gives 'a' + 2 = 'c', and digits keep their
// value. The range 112..135 counts up from 0xffbe, so 113 gives 0xffbf; the range 96..105 counts
// up from 0xffb0.
QList<uint32_t> clsX11ShortcutGrabber::KeysymsOfVirtualKey(int vk) {
    if (vk >= 'A' && vk <= 'Z')
        return {uint32_t('a' + (vk - 'A'))};
    if (vk >= '0' && vk <= '9')
        return {uint32_t(vk)};
    if (vk >= 112 && vk <= 135)
        return {uint32_t(0xffbe + (vk - 112))};
    if (vk >= 96 && vk <= 105)
        return {uint32_t(0xffb0 + (vk - 96))};
    // The remaining keys are mapped one by one. Codes with two keysyms, such as 13 and 110, are
    // grabbed under both, so the key works whichever of them the current map binds.
    switch (vk) {
    case 8: return {0xff08};
    case 9: return {0xff09};
    case 13: return {0xff0d, 0xff8d};
    case 19: return {0xff13};
    case 27: return {0xff1b};
    case 32: return {0x20};
    case 33: return {0xff55};
    case 34: return {0xff56};
    case 35: return {0xff57};
    case 36: return {0xff50};
    case 37: return {0xff51};
    case 38: return {0xff52};
    case 39: return {0xff53};
    case 40: return {0xff54};
    case 44: return {0xff61};
    case 45: return {0xff63};
    case 46: return {0xffff};
    case 91: return {0xffeb};
    case 93: return {0xff67};
    case 106: return {0xffaa};
    case 107: return {0xffab};
    case 109: return {0xffad};
    case 110: return {0xffae, 0xffac};
    case 111: return {0xffaf};
    case 145: return {0xff14};
    // The punctuation keys as the German layout names them.
    case 186: return {0xfc};
    case 187: return {0x2b};
    case 188: return {0x2c};
    case 189: return {0x2d};
    case 190: return {0x2e};
    case 191: return {0x23};
    case 192: return {0xf6};
    case 219: return {0xdf};
    case 220: return {0xfe52, 0x5e};
    case 221: return {0xfe51, 0xb4};
    case 222: return {0xe4};
    case 226: return {0x3c};
    default: return {};
    }
}

// Without an X connection (another platform, or no application object) the grabber stays
// unavailable and installs no filter. A server that lists no screen is treated the same way. Grabs
// go only to the first screen's root window.
clsX11ShortcutGrabber::clsX11ShortcutGrabber() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) {
        m_connection = nullptr;
        return;
    }
    m_root = screens.data->root;
    m_symbols = xcb_key_symbols_alloc(m_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// Ungrabs first, then unhooks from the event stream. The key symbol table is freed last; only Grab
// and NumLockMask use it.
clsX11ShortcutGrabber::~clsX11ShortcutGrabber() {
    Release();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

// Which modifier bit Num Lock sets depends on the keyboard map. The method looks up the keycodes
// bound to the Num Lock keysym and searches the eight rows of the server's modifier map for them.
// A hit in row 4 gives 1 << 4, which is Mod2. When there is no hit, or either lookup fails, Mod2
// is kept, and a hit in a later row overrides an earlier one.
uint16_t clsX11ShortcutGrabber::NumLockMask() {
    uint16_t mask = XCB_MOD_MASK_2;
    xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(m_symbols, kNumLockSym);
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    if (numLock && map) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map);
        const int perModifier = map->keycodes_per_modifier;
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < perModifier; ++i)
                for (xcb_keycode_t* k = numLock; *k != XCB_NO_SYMBOL; ++k)
                    if (codes[mod * perModifier + i] == *k && *k != 0)
                        mask = uint16_t(1u << mod);
    }
    // Both results are allocated by XCB and freed here even when null, which free accepts.
    std::free(numLock);
    std::free(map);
    return mask;
}

// Replaces every earlier grab with the given list and returns the combinations another client
// already holds. With no connection nothing is grabbed and the list comes back empty. A
// combination whose code has no keysym, or whose keysyms sit on no key of the current map, is
// neither grabbed nor reported.
QList<ShortcutCombination> clsX11ShortcutGrabber::Grab(const QList<ShortcutCombination>& combinations) {
    Release();
    QList<ShortcutCombination> busy;
    if (!m_connection)
        return busy;
    const uint16_t numLock = NumLockMask();
    // X compares the full modifier state, so each combination is grabbed four times: without
    // locks, with Caps Lock, with Num Lock and with both. With Num Lock on Mod2, the combination's
    // modifiers get 0, 2, 16 and 18 added.
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, numLock, uint16_t(XCB_MOD_MASK_LOCK | numLock)};
    for (const ShortcutCombination& c : combinations) {
        QList<Grabbed> mine;
        bool taken = false;
        for (uint32_t sym : KeysymsOfVirtualKey(c.intKeyCode)) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, sym);
            // One keysym can sit on several keycodes. A keycode already grabbed for this
            // combination is skipped, so each keycode is grabbed once per lock state.
            for (xcb_keycode_t* k = codes; k && *k != XCB_NO_SYMBOL; ++k) {
                bool seen = false;
                for (const Grabbed& g : mine)
                    seen = seen || g.keycode == *k;
                if (seen)
                    continue;
                for (uint16_t lock : locks) {
                    const uint16_t modifiers = uint16_t(ModifiersOf(c) | lock);
                    // Events go to the root window even while one of the program's own windows
                    // has the focus, so the shortcut works there too.
                    const xcb_void_cookie_t cookie = xcb_grab_key_checked(
                        m_connection, 0, m_root, modifiers, *k, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
                    // The checked request makes the server answer each grab before the next one is
                    // sent, so an error belongs to exactly this keycode and modifier set.
                    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                        taken = taken || error->error_code == kBadAccess;
                        std::free(error);
                        continue;
                    }
                    mine.append({*k, modifiers, c});
                }
            }
            std::free(codes);
        }
        if (taken) {
            // Half a combination would fire only with Num Lock in one state: all or none.
            for (const Grabbed& g : mine)
                xcb_ungrab_key(m_connection, g.keycode, m_root, g.modifiers);
            busy << c;
            continue;
        }
        // Only combinations that met no BadAccess error enter m_grabbed, the list that Release and
        // the filter work from.
        m_grabbed << mine;
    }
    // The ungrab requests for busy combinations are not checked, so this flush sends them out.
    xcb_flush(m_connection);
    return busy;
}

void clsX11ShortcutGrabber::Release() {
    // After the application has gone its connection to the server has gone with it.
    if (!m_connection || m_grabbed.isEmpty() || !QCoreApplication::instance())
        return;
    // Each entry is one keycode under one modifier set, so this undoes exactly the grabs that Grab
    // recorded.
    for (const Grabbed& g : m_grabbed)
        xcb_ungrab_key(m_connection, g.keycode, m_root, g.modifiers);
    m_grabbed.clear();
    xcb_flush(m_connection);
}

// Only key events on the root window count. The high bit of response_type, which marks events sent
// by another client, is masked off first, so those events match as well.
bool clsX11ShortcutGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || m_grabbed.isEmpty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != m_root)
        return false;
    // Lock bits are dropped on both sides before comparing, so all four grabs of one combination
    // match. Example: Control with Num Lock on Mod2 gives state 20, masked to 4, the same as the
    // Control grab's masked modifiers.
    const uint16_t pressed = key->state & kModifierMask;
    for (const Grabbed& g : m_grabbed) {
        if (g.keycode != key->detail || (g.modifiers & kModifierMask) != pressed)
            continue;
        if (type == XCB_KEY_PRESS && KeyPressed) {
            // The action may open windows and wait; it runs after the X event has been handled.
            const ShortcutCombination c = g.combination;
            QMetaObject::invokeMethod(
                &m_context, [this, c] { KeyPressed(c.intKeyCode, c.blnShift, c.blnControl, c.blnAlt, c.blnSuper); },
                Qt::QueuedConnection);
        }
        // A match is swallowed on press and on release alike, so the key does not reach the
        // focused window. KeyPressed fires only on the press, and only when a handler is set.
        return true;
    }
    return false;
}
