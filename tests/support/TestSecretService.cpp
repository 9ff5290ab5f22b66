/*
 * Gives the tests a private Secret Service and lets them query it. Start writes a bus
 * configuration into the temporary folder, launches dbus-daemon and reads its address from the
 * first output line, then, for Keyring, launches gnome-keyring-daemon in an isolated environment,
 * feeds it a password and polls the bus until a default collection exists. Stop ends the keyring
 * before the bus and clears the address that CountItems and Environment rely on.
 * UseTestSecretService keeps one started instance per program in function statics, points this
 * program's environment at it, and deletes it in a Qt post routine.
 */
#include "TestSecretService.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <sys/prctl.h>

namespace {
const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const char* const kDesktopHints[] = {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                     "KDE_FULL_SESSION", "KDE_SESSION_VERSION"};

// The daemons die with the test program even when it crashes or is killed.
void DieWithParent(QProcess& p) {
    // The lambda runs in the child between fork and exec, so the death signal belongs to the
    // daemon; SIGKILL cannot be caught or ignored.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Null returns at once. A running process is continued, asked to terminate, given 3 s, then killed
// and given 3 s more. The pointer is reset in every case, so calling this twice does nothing the
// second time.
void EndProcess(std::unique_ptr<QProcess>& p) {
    if (!p)
        return;
    if (p->state() != QProcess::NotRunning) {
        // A stopped process (tests freeze the keyring) takes no SIGTERM until continued.
        ::kill(pid_t(p->processId()), SIGCONT);
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    p.reset();
}

// A connection of its own to the bus, so the test program's session bus stays untouched.
struct PrivateConnection {
    // A fresh name per object matters because connectToBus with a name already in use returns that
    // existing connection instead of a new one.
    explicit PrivateConnection(const QString& address)
        : name(QStringLiteral("lkh-test-") + QUuid::createUuid().toString(QUuid::Id128)),
          connection(QDBusConnection::connectToBus(address, name)) {}
    // Dropping the named connection here means each caller opens and closes its own, so no
    // connection outlives one question.
    ~PrivateConnection() { QDBusConnection::disconnectFromBus(name); }
    QString name;
    QDBusConnection connection;
};

// Empty when the keyring can take secrets, else what is still missing.
QString KeyringNotReady(const QString& address) {
    PrivateConnection bus(address);
    if (!bus.connection.isConnected())
        return QStringLiteral("no connection to the bus: ") + bus.connection.lastError().message();
    if (!bus.connection.interface()->isServiceRegistered(kSecrets))
        return QStringLiteral("no Secret Service on the bus");
    // The unlocked login keyring is the default collection, which passwords are stored into.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kSecrets, kSecretsPath, kServiceInterface, QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusMessage reply = bus.connection.call(call, QDBus::Block, 2000);
    // An error reply, for instance when the service vanished, lands here with its message; a reply
    // without arguments counts as a failure too.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QStringLiteral("no default collection: ") + reply.errorMessage();
    // The Secret Service answers "/" for an alias that no collection carries yet, which is the
    // state before the login keyring exists.
    if (qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path() == QStringLiteral("/"))
        return QStringLiteral("the default collection is not there yet");
    return QString();
}
} // namespace

void RemoveDesktopHints(QProcessEnvironment& env) {
    for (const char* hint : kDesktopHints)
        env.remove(QLatin1String(hint));
}

TestSecretService::~TestSecretService() {
    Stop();
}

void TestSecretService::Stop() {
    EndProcess(m_keyring);
    EndProcess(m_bus);
    m_busAddress.clear();
}

// Each failure returns false with m_error set and leaves any process already started running until
// Stop or the destructor ends it.
bool TestSecretService::Start(Kind kind) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("home"));
    dir.mkpath(QStringLiteral("run"));
    // The runtime folder is owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // No service folders: nothing is started on demand, so only what the test starts is there.
    const QString config = dir.filePath(QStringLiteral("bus.conf"));
    QFile conf(config);
    if (!conf.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write ") + config;
        return false;
    }
    conf.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=%1</listen>\n"
                              "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n")
                   .arg(m_dir.path())
                   .toUtf8());
    conf.close();

    m_bus = std::make_unique<QProcess>();
    DieWithParent(*m_bus);
    // --nofork keeps the daemon as the very process QProcess watches and kills; --print-address=1
    // writes the address to standard output, read below.
    m_bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    if (!m_bus->waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon does not start: ") + m_bus->errorString();
        return false;
    }
    // One 15 s deadline covers both the wait for the address and the wait for the keyring, not
    // each separately.
    QDeadlineTimer deadline(15000);
    // The loop stops on a full line, on the deadline, or when the daemon exits; in the last two
    // cases readLine yields nothing and the empty address reports the failure.
    while (!m_bus->canReadLine() && !deadline.hasExpired() && m_bus->state() == QProcess::Running)
        m_bus->waitForReadyRead(200);
    m_busAddress = QString::fromUtf8(m_bus->readLine()).trimmed();
    if (m_busAddress.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(m_bus->readAllStandardError());
        return false;
    }
    if (kind == Kind::BusOnly)
        return true;

    // Starts from the system environment with the desktop hints removed and the private bus set,
    // then adds the test's own home and runtime folder.
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    // With the XDG folder variables gone, their defaults fall under the test HOME set above.
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "DISPLAY", "WAYLAND_DISPLAY",
                            "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK"})
        env.remove(QLatin1String(var));
    m_keyring = std::make_unique<QProcess>();
    DieWithParent(*m_keyring);
    m_keyring->setProcessEnvironment(env);
    // Merged channels let the failure message below show everything the daemon printed in one
    // readAll.
    m_keyring->setProcessChannelMode(QProcess::MergedChannels);
    // --unlock reads the login keyring's password up to the end of its input and creates that
    // keyring when there is none; no prompt is ever shown.
    m_keyring->start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"), QStringLiteral("--unlock")});
    if (!m_keyring->waitForStarted(5000)) {
        m_error = QStringLiteral("gnome-keyring-daemon does not start: ") + m_keyring->errorString();
        return false;
    }
    // Nothing here runs an event loop: the password is pushed through before the end of input.
    m_keyring->write("Schluesselbund-Test");
    m_keyring->waitForBytesWritten(5000);
    m_keyring->closeWriteChannel();
    // Asks afresh every 50 ms, each time over a new connection, until nothing is missing; the
    // daemon exiting or the deadline ends the wait with the last missing part and the daemon's
    // output.
    for (QString missing = KeyringNotReady(m_busAddress); !missing.isEmpty(); missing = KeyringNotReady(m_busAddress)) {
        if (deadline.hasExpired() || m_keyring->state() != QProcess::Running) {
            m_error = QStringLiteral("gnome-keyring did not come up on the bus (%1): ").arg(missing) +
                      QString::fromUtf8(m_keyring->readAll());
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// SearchItems answers with two lists, the unlocked and the locked item paths, and both are
// counted: one unlocked and one locked item give 2. Any other reply shape gives -1.
int TestSecretService::CountItems(const QString& strService, const QString& strKey) const {
    PrivateConnection bus(m_busAddress);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kSecrets, kSecretsPath, kServiceInterface, QStringLiteral("SearchItems"));
    // The registration lets the attribute map travel as a D-Bus dictionary of strings.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QMap<QString, QString> attributes{{QStringLiteral("server"), strService}, {QStringLiteral("user"), strKey}};
    call << QVariant::fromValue(attributes);
    const QDBusMessage reply = bus.connection.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return -1;
    int count = 0;
    for (const QVariant& list : reply.arguments())
        count += int(qdbus_cast<QList<QDBusObjectPath>>(list).size());
    return count;
}

QProcessEnvironment TestSecretService::Environment(QProcessEnvironment base) const {
    RemoveDesktopHints(base);
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    return base;
}

// The statics make the start happen at most once per program: every failure path in Start sets a
// non-empty error, so after a failure later calls return null with the same reason instead of
// retrying.
TestSecretService* UseTestSecretService(QString* why) {
    static TestSecretService* service = nullptr;
    static QString failure;
    if (!service && failure.isEmpty()) {
        auto started = std::make_unique<TestSecretService>();
        if (started->Start(TestSecretService::Kind::Keyring)) {
            // The static pointer takes ownership here; the post routine below deletes it.
            service = started.release();
            // From here on this program and the programs it starts talk to the private bus, never
            // to the developer's keyring.
            qputenv("DBUS_SESSION_BUS_ADDRESS", service->strBusAddress().toUtf8());
            for (const char* hint : kDesktopHints)
                qunsetenv(hint);
            // Qt runs post routines when the QCoreApplication object is destroyed, which ends both
            // daemons before the program exits.
            qAddPostRoutine([] {
                delete service;
                service = nullptr;
            });
        } else {
            failure = started->strError();
        }
    }
    if (!service && why)
        *why = failure;
    return service;
}
