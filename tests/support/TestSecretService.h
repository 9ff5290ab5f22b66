#pragma once
// A Secret Service of the test's own: a session bus (dbus-daemon) that starts no services by
// itself, and on it gnome-keyring with only its secrets part, whose login keyring is created and
// unlocked from a password on its input. Both run in a temporary folder of their own (home and
// runtime folder), die with the test program, and are killed when the object goes.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TestSecretService {
public:
    enum class Kind {
        Keyring, // the bus and gnome-keyring on it
        BusOnly, // a bus on which nobody offers the Secret Service
    };

    TestSecretService() = default;
    ~TestSecretService();
    TestSecretService(const TestSecretService&) = delete;
    TestSecretService& operator=(const TestSecretService&) = delete;

    // Starts and waits until the keyring can take secrets; on failure strError() says why.
    bool Start(Kind kind);
    void Stop();

    QString strBusAddress() const { return m_busAddress; }
    qint64 lngKeyringPid() const { return m_keyring ? m_keyring->processId() : 0; }
    QString strError() const { return m_error; }

    // How many items the Secret Service holds for the attributes QtKeychain files a password
    // under (the service as "server", the key as "user"), asked over D-Bus directly; -1 when
    // the question failed.
    int CountItems(const QString& strService, const QString& strKey) const;

    // A process environment whose session bus is this one, with the desktop hints that would make
    // QtKeychain look for another keyring removed.
    QProcessEnvironment Environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
    QString m_busAddress;
    QString m_error;
};

// Removes the desktop hints from an environment (XDG_CURRENT_DESKTOP and friends): with them a
// KDE session would send QtKeychain to KWallet instead of the Secret Service under test.
void RemoveDesktopHints(QProcessEnvironment& env);

// Points this test program's session bus at a private Secret Service, started on first use and
// stopped when the program ends; one per program, since the keyring library keeps its first bus
// connection for good. Null, with the reason in *why, when it cannot start.
TestSecretService* UseTestSecretService(QString* why);
