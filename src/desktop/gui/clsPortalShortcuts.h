#pragma once
// Global shortcuts where programs may not take keys themselves (Wayland): the desktop portal's
// GlobalShortcuts interface. The program asks for its combinations as preferred triggers; the
// desktop decides, may ask the user, and reports each activation by the shortcut's name.

#include "desktop/clsShortcuts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QVariantMap>

class clsPortalShortcuts : public QObject, public GlobalShortcutBackend {
    Q_OBJECT
public:
    explicit clsPortalShortcuts(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~clsPortalShortcuts() override;

    bool Available() const override { return m_blnAvailable; }
    // The desktop answers later; nothing is known to be taken by another program here.
    QList<ShortcutCombination> Grab(const QList<ShortcutCombination>& combinations) override;
    void Release() override;

    // The trigger as the portal writes it: "CTRL+ALT+v", "SHIFT+F5"; "" for keys without a name.
    static QString PreferredTrigger(const ShortcutCombination& combination);
    // Whether the portal's session is open and the shortcuts are bound.
    bool blnBound() const { return m_blnBound; }

    // The portal's answers; public, as the bus delivers only to public slots.
public Q_SLOTS:
    void SessionCreated(uint response, const QVariantMap& results);
    void Bound(uint response, const QVariantMap& results);
    // Activated (session, shortcut name, time, options).
    void Activated(const QDBusMessage& message);

private:
    // Calls a portal method that answers through a Request object's Response signal.
    bool Request(const QString& strMethod, const QList<QVariant>& args, const char* slot);
    void Bind();
    // A request has answered: its signal is no longer listened to.
    void Answered(const char* slot);

    QDBusConnection m_bus;
    bool m_blnAvailable = false;
    bool m_blnBound = false;
    QString m_strSession;
    QList<ShortcutCombination> m_wanted;
    QHash<QString, ShortcutCombination> m_byId;
    int m_token = 0;
    // The request object each answer slot listens to.
    QHash<QString, QString> m_requests;
};
