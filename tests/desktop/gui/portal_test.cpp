/*
 * Tests clsPortalShortcuts, the global shortcut backend that talks to the desktop portal over
 * D-Bus, against a dbus-daemon that each test starts for itself. FakePortal registers on that bus
 * under the portal's service name. It answers CreateSession and BindShortcuts with a reply that
 * carries a request path, followed by a Response signal on that path. The tests check that
 * Available depends on the portal being there, that combinations are bound as preferred trigger
 * strings, that Activated signals for bound ids reach KeyPressed, and that Release closes the
 * session and silences later activations.
 */
#include "LkhTest.h"

#include "desktop/gui/clsPortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {

// The desktop portal as far as global shortcuts go, on a bus of the test's own: it answers
// every request at once with success, notes what was bound and can report an activation.
class FakePortal : public QDBusVirtualObject {
public:
    explicit FakePortal(const QDBusConnection& bus) : m_bus(bus) {}

    QString introspect(const QString&) const override { return QString(); }
    // Answers the three interfaces the client uses; returning false leaves any other message
    // unhandled.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        const QString member = m.member();
        if (m.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            // Any property read gets the unsigned value 1, which is enough for the client to count
            // the portal as present.
            bus.send(m.createReply(QVariant::fromValue(QDBusVariant(QVariant(1u)))));
            return true;
        }
        if (m.interface() == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
            // Kept so the test can see which session Release closed.
            closed << m.path();
            bus.send(m.createReply());
            return true;
        }
        if (m.interface() != QLatin1String("org.freedesktop.portal.GlobalShortcuts"))
            return false;
        const QVariantMap options = qdbus_cast<QVariantMap>(m.arguments().last());
        QString sender = m.service();
        // Turns the caller's unique bus name into the portal's path segment: ":1.7" loses its
        // colon and becomes "1_7", so with handle_token "t" the Response goes out on
        // ".../request/1_7/t".
        sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        QVariantMap results;
        if (member == QLatin1String("CreateSession")) {
            // The session path is built the same way from session_handle_token and stored, because
            // activate and the Close check need it.
            session = QStringLiteral("/org/freedesktop/portal/desktop/session/") + sender + QLatin1Char('/') +
                      options.value(QStringLiteral("session_handle_token")).toString();
            results.insert(QStringLiteral("session_handle"), session);
        } else if (member == QLatin1String("BindShortcuts")) {
            // Cleared first so each bind replaces the earlier set instead of adding to it.
            bound.clear();
            // The second argument is an array of (id, properties) structures, and only each id's
            // preferred_trigger is kept.
            const QDBusArgument list = m.arguments().at(1).value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                bound.insert(id, properties.value(QStringLiteral("preferred_trigger")).toString());
            }
            list.endArray();
        } else {
            return false;
        }
        bus.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // The answer follows the reply, as the desktop's does after the user agreed.
        QDBusConnection out = bus;
        // The bus, path and results are copied into the lambda because it runs after handleMessage
        // has returned; response code 0 is sent along with the results.
        QTimer::singleShot(0, [out, request, results]() mutable {
            QDBusMessage response =
                QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                           QStringLiteral("Response"));
            response << 0u << results;
            out.send(response);
        });
        return true;
    }
    // Uses the session path recorded by CreateSession, so it belongs after binding.
    void activate(const QString& id) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                         QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
        m_bus.send(signal);
    }

    QString session;
    QHash<QString, QString> bound;
    QStringList closed;

private:
    QDBusConnection m_bus;
};

class PortalTest : public LkhTest {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        LkhTest::SetUp();
        // --print-address=1 makes the daemon write its address to standard output, which is read
        // as the first line below; --nofork keeps it a child that kill can stop.
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(bus.waitForReadyRead(5000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override {
        // A skipped SetUp never started the daemon or the base fixture, so there is nothing to
        // undo.
        if (bus.state() == QProcess::NotRunning)
            return;
        // The named connections are dropped before the daemon goes, so the next test's
        // connectToBus with the same names opens new ones instead of reusing dead ones.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        bus.kill();
        bus.waitForFinished();
        LkhTest::TearDown();
    }
    QProcess bus;
    QString address;
};

TEST_F(PortalTest, WithoutPortalTheShortcutsAreNotAvailable) {
    clsPortalShortcuts shortcuts(QDBusConnection::connectToBus(address, QStringLiteral("client")));
    EXPECT_FALSE(shortcuts.Available());
}

TEST_F(PortalTest, CombinationsAreBoundAsPreferredTriggersAndActivationsReported) {
    QDBusConnection portalBus = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
    FakePortal portal(portalBus);
    // SubPath lets the object also receive calls on the request and session paths below this one,
    // such as Close.
    ASSERT_TRUE(portalBus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                                QDBusConnection::SubPath));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    clsPortalShortcuts shortcuts(QDBusConnection::connectToBus(address, QStringLiteral("client")));
    ASSERT_TRUE(shortcuts.Available());
    QList<ShortcutCombination> pressed;
    shortcuts.KeyPressed = [&](int code, bool shift, bool control, bool alt, bool super) {
        pressed.append({QString(), code, shift, control, alt, super});
    };
    const ShortcutCombination clip{QStringLiteral("URLvClip"), 'V', false, true, true};
    const ShortcutCombination search{QStringLiteral("Search"), 116, true, false, false};
    const ShortcutCombination activate{QStringLiteral("ActivateLKH"), 'L', false, false, false, true};
    // blnBound is polled for up to five seconds while the reply and the Response signal travel
    // over the bus.
    EXPECT_TRUE(shortcuts.Grab({clip, search, activate}).isEmpty());
    QElapsedTimer t;
    t.start();
    while (!shortcuts.blnBound() && t.elapsed() < 5000)
        QTest::qWait(20);
    ASSERT_TRUE(shortcuts.blnBound());
    // Modifiers come out upper case joined by '+', and the letter comes out lower case.
    EXPECT_EQ(portal.bound.value(QStringLiteral("URLvClip")), QStringLiteral("CTRL+ALT+v"));
    EXPECT_EQ(portal.bound.value(QStringLiteral("Search")), QStringLiteral("SHIFT+F5"));
    EXPECT_EQ(portal.bound.value(QStringLiteral("ActivateLKH")), QStringLiteral("LOGO+l"));

    portal.activate(QStringLiteral("Search"));
    // An id that was never bound must not reach KeyPressed; the extra 100 ms wait after the first
    // call gives a stray second call time to arrive.
    portal.activate(QStringLiteral("Unbekannt"));
    t.restart();
    while (pressed.isEmpty() && t.elapsed() < 5000)
        QTest::qWait(20);
    QTest::qWait(100);
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed.at(0), search);

    shortcuts.Release();
    t.restart();
    while (portal.closed.isEmpty() && t.elapsed() < 5000)
        QTest::qWait(20);
    // Release closes exactly the one session created by CreateSession.
    EXPECT_EQ(portal.closed, QStringList{portal.session});
    portal.activate(QStringLiteral("Search"));
    QTest::qWait(200);
    EXPECT_EQ(pressed.size(), 1) << "nothing after the session is closed";
}

} // namespace
