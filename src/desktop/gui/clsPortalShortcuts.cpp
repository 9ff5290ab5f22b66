/*
 * Binds global shortcuts through the desktop portal over D-Bus. The constructor checks that the
 * portal's GlobalShortcuts interface answers and then listens for Activated. Grab stores the
 * wanted combinations; the first call creates a session and SessionCreated binds them, and later
 * calls bind them again at once. Each call whose answer arrives as a Response signal goes through
 * Request, which listens on the request path before calling, and Answered stops listening once the
 * answer slot runs. Activated maps a shortcut's id back to its combination and calls KeyPressed.
 */
#include "desktop/gui/clsPortalShortcuts.h"

#include "core/modLanguage.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One shortcut as BindShortcuts takes it: its name and its description and trigger.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace {
// Written as a D-Bus structure of a string and a map of string to variant, the element type
// BindShortcuts takes.
QDBusArgument& operator<<(QDBusArgument& a, const PortalShortcut& s) {
    a.beginStructure();
    a << s.id << s.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, PortalShortcut& s) {
    a.beginStructure();
    a >> s.id >> s.properties;
    a.endStructure();
    return a;
}

// Gives the portal's key name of a key code. Letters become lower case ('Q' gives "q"), digits
// stay as they are, and codes without a name give "".
QString KeyName(int vk) {
    if ((vk >= 'A' && vk <= 'Z'))
        return QString(QChar(vk - 'A' + 'a'));
    if (vk >= '0' && vk <= '9')
        return QString(QChar(vk));
    // 112 gives "F1", 113 gives "F2", up to 135 for "F24".
    if (vk >= 112 && vk <= 135)
        return QStringLiteral("F%1").arg(vk - 111);
    switch (vk) {
    case 8: return QStringLiteral("BackSpace");
    case 9: return QStringLiteral("Tab");
    case 13: return QStringLiteral("Return");
    case 19: return QStringLiteral("Pause");
    case 27: return QStringLiteral("Escape");
    case 32: return QStringLiteral("space");
    case 33: return QStringLiteral("Page_Up");
    case 34: return QStringLiteral("Page_Down");
    case 35: return QStringLiteral("End");
    case 36: return QStringLiteral("Home");
    case 37: return QStringLiteral("Left");
    case 38: return QStringLiteral("Up");
    case 39: return QStringLiteral("Right");
    case 40: return QStringLiteral("Down");
    case 44: return QStringLiteral("Print");
    case 45: return QStringLiteral("Insert");
    case 46: return QStringLiteral("Delete");
    default: return QString();
    }
}
} // namespace

clsPortalShortcuts::clsPortalShortcuts(const QDBusConnection& bus) : m_bus(bus) {
    // The types are registered before any message carries them.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Without a connection, a bus interface or the portal service, the backend stays unavailable
    // and nothing is listened to.
    if (!m_bus.isConnected() || !m_bus.interface() || !m_bus.interface()->isServiceRegistered(kService))
        return;
    // The portal is there; whether it offers global shortcuts shows in the interface's version.
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // Blocks for at most 3 seconds while GUI events keep running. Any reply rather than an error
    // counts as available.
    const QDBusMessage reply = m_bus.call(get, QDBus::BlockWithGui, 3000);
    m_blnAvailable = reply.type() == QDBusMessage::ReplyMessage;
    if (m_blnAvailable)
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                      SLOT(Activated(QDBusMessage)));
}

clsPortalShortcuts::~clsPortalShortcuts() {
    Release();
}

QString clsPortalShortcuts::PreferredTrigger(const ShortcutCombination& c) {
    // A key without a name gives no trigger at all, even with modifiers. Otherwise the modifiers
    // come in the order Ctrl, Alt, Shift, Logo: Control and Shift with 'V' give "CTRL+SHIFT+v".
    const QString key = KeyName(c.intKeyCode);
    if (key.isEmpty())
        return QString();
    QString out;
    if (c.blnControl)
        out += QStringLiteral("CTRL+");
    if (c.blnAlt)
        out += QStringLiteral("ALT+");
    if (c.blnShift)
        out += QStringLiteral("SHIFT+");
    if (c.blnSuper)
        out += QStringLiteral("LOGO+");
    return out + key;
}

bool clsPortalShortcuts::Request(const QString& strMethod, const QList<QVariant>& args, const char* slot) {
    // The answer comes as a signal of a request object whose path follows from the caller's bus
    // name and the token; listening there before calling means no answer can be missed.
    const QVariantMap options = args.last().toMap();
    QString sender = m_bus.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                            options.value(QStringLiteral("handle_token")).toString();
    m_bus.connect(kService, request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                  this, slot);
    // The path is kept under the slot's name, so Answered can disconnect exactly this listener.
    m_requests.insert(QString::fromLatin1(slot), request);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, strMethod);
    call.setArguments(args);
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, 5000);
    // True means only that the call was accepted; the outcome comes later through the slot.
    return reply.type() == QDBusMessage::ReplyMessage;
}

QList<ShortcutCombination> clsPortalShortcuts::Grab(const QList<ShortcutCombination>& combinations) {
    // The combinations are kept even while unavailable, so a session created later binds them.
    m_wanted = combinations;
    if (!m_blnAvailable || combinations.isEmpty())
        return {};
    if (m_strSession.isEmpty()) {
        QVariantMap options;
        // handle_token and session_handle_token share one counter value, which is raised before
        // each request, so every request gets a fresh token.
        options.insert(QStringLiteral("handle_token"), QStringLiteral("linkhort%1").arg(++m_token));
        options.insert(QStringLiteral("session_handle_token"), QStringLiteral("linkhort%1").arg(m_token));
        Request(QStringLiteral("CreateSession"), {options}, SLOT(SessionCreated(uint, QVariantMap)));
    } else {
        Bind();
    }
    // Always empty: which keys are taken is known only after the portal answers.
    return {};
}

void clsPortalShortcuts::Answered(const char* slot) {
    const QString request = m_requests.take(QString::fromLatin1(slot));
    m_bus.disconnect(kService, request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                     this, slot);
}

void clsPortalShortcuts::SessionCreated(uint response, const QVariantMap& results) {
    Answered(SLOT(SessionCreated(uint, QVariantMap)));
    if (response != 0)
        return;
    m_strSession = results.value(QStringLiteral("session_handle")).toString();
    // The handle may arrive as a string or as an object path, and both are accepted.
    if (m_strSession.isEmpty())
        m_strSession = qvariant_cast<QDBusObjectPath>(results.value(QStringLiteral("session_handle"))).path();
    // A Release before the answer emptied m_wanted, so nothing is bound then.
    if (!m_strSession.isEmpty() && !m_wanted.isEmpty())
        Bind();
}

void clsPortalShortcuts::Bind() {
    QList<PortalShortcut> shortcuts;
    // The id map is rebuilt from m_wanted, so only the latest combinations resolve in Activated;
    // each id is the combination's strKey.
    m_byId.clear();
    for (const ShortcutCombination& c : m_wanted) {
        PortalShortcut s;
        s.id = c.strKey;
        s.properties.insert(QStringLiteral("description"), QStringLiteral("Linkhort: ") + c.strKey);
        const QString trigger = PreferredTrigger(c);
        if (!trigger.isEmpty())
            s.properties.insert(QStringLiteral("preferred_trigger"), trigger);
        shortcuts << s;
        m_byId.insert(c.strKey, c);
    }
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), QStringLiteral("linkhort%1").arg(++m_token));
    // The empty string is the parent window argument.
    Request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_strSession)), QVariant::fromValue(shortcuts), QString(), options},
            SLOT(Bound(uint, QVariantMap)));
}

void clsPortalShortcuts::Bound(uint response, const QVariantMap&) {
    Answered(SLOT(Bound(uint, QVariantMap)));
    // Any response other than 0 leaves the shortcuts unbound, and Activated then ignores every
    // activation.
    m_blnBound = response == 0;
}

void clsPortalShortcuts::Activated(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // Activations are ignored before binding succeeds, without a KeyPressed handler, from another
    // session, or for an unknown id.
    if (args.size() < 2 || !m_blnBound || !KeyPressed)
        return;
    if (qvariant_cast<QDBusObjectPath>(args.at(0)).path() != m_strSession)
        return;
    const auto it = m_byId.constFind(args.at(1).toString());
    if (it == m_byId.constEnd())
        return;
    KeyPressed(it->intKeyCode, it->blnShift, it->blnControl, it->blnAlt, it->blnSuper);
}

void clsPortalShortcuts::Release() {
    // State is cleared before the session closes, so an answer still arriving finds nothing to
    // bind or to report.
    m_wanted.clear();
    m_byId.clear();
    m_blnBound = false;
    if (m_strSession.isEmpty())
        return;
    // Closing the session gives every shortcut of it back.
    m_bus.call(QDBusMessage::createMethodCall(kService, m_strSession, QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Close")),
               QDBus::NoBlock);
    m_strSession.clear();
}
