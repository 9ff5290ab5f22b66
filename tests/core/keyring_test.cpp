// The SMTP password in the desktop's keyring, against a real Secret Service (gnome-keyring on a
// private session bus), and the fall-back to the settings where no keyring answers.

#include "LkhTest.h"
#include "TestSecretService.h"

#include "core/clsKeyring.h"
#include "core/clsMailPassword.h"
#include "core/clsSecurity.h"
#include "core/modSettingsStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <csignal>

namespace {
const QString kSection = QStringLiteral("settings");
const QString kKey = QStringLiteral("MailSMTPAuthPassword");

// The settings file as it lies on disk.
QByteArray SettingsFileText() {
    QFile f(SettingsFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A password of the settings file as the program wrote it before there was a keyring.
void KeepInSettings(const QString& password) {
    SaveSetting(kSection, kKey, clsSecurity::SoftEncryption(password));
}
} // namespace

class KeyringTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        QString why;
        m_service = UseTestSecretService(&why);
        ASSERT_NE(m_service, nullptr) << why.toStdString();
        clsKeyring::setTimeoutMs(20000);
        ASSERT_EQ(m_keyring.Erase(kKey), clsKeyring::Result::Ok) << m_keyring.strLastError().toStdString();
        clsMailPassword::setKeyringEnabled(true);
    }
    void TearDown() override {
        clsMailPassword::setKeyringEnabled(false);
        LkhTest::TearDown();
    }

    QString InKeyring() {
        QString value;
        const clsKeyring::Result r = m_keyring.Read(kKey, value);
        EXPECT_NE(r, clsKeyring::Result::Unavailable) << m_keyring.strLastError().toStdString();
        return r == clsKeyring::Result::Ok ? value : QStringLiteral("<none>");
    }

    // A start of the desktop program as far as the password goes.
    bool Start() {
        cSettings->LoadSettings(false);
        return clsMailPassword::MoveToKeyring();
    }

    TestSecretService* m_service = nullptr;
    clsKeyring m_keyring{QStringLiteral("Linkhort")};
};

TEST_F(KeyringTest, StoresReadsOverwritesAndErases) {
    const QString values[] = {
        QStringLiteral("geheim"),
        QStringLiteral("Grüße für 5 €, \"quoted\" and spaced  "),
        QString(300, QLatin1Char('x')),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.left(20).toStdString());
        ASSERT_EQ(m_keyring.Write(kKey, value), clsKeyring::Result::Ok) << m_keyring.strLastError().toStdString();
        EXPECT_EQ(InKeyring(), value);
        // Really filed in the Secret Service under the program's service and key, once.
        EXPECT_EQ(m_service->CountItems(QStringLiteral("Linkhort"), kKey), 1);
    }
    // Another service's key of the same name is another secret.
    clsKeyring other(QStringLiteral("Linkhort-Test-Other"));
    QString value;
    EXPECT_EQ(other.Read(kKey, value), clsKeyring::Result::NotFound);

    EXPECT_EQ(m_keyring.Erase(kKey), clsKeyring::Result::Ok);
    EXPECT_EQ(InKeyring(), QStringLiteral("<none>"));
    EXPECT_EQ(m_service->CountItems(QStringLiteral("Linkhort"), kKey), 0);
    EXPECT_EQ(m_keyring.Erase(kKey), clsKeyring::Result::Ok) << "erasing nothing is no failure";
    EXPECT_FALSE(clsKeyring::blnUnreachable());
}

TEST_F(KeyringTest, FirstStartMovesThePasswordOnceAndNothingIsLost) {
    KeepInSettings(QStringLiteral("alt"));
    const QByteArray encrypted = clsSecurity::SoftEncryption(QStringLiteral("alt")).toUtf8();
    ASSERT_TRUE(SettingsFileText().contains(encrypted));

    EXPECT_TRUE(Start());
    EXPECT_EQ(InKeyring(), QStringLiteral("alt"));
    EXPECT_FALSE(HasSetting(kSection, kKey));
    EXPECT_FALSE(SettingsFileText().contains(kKey.toUtf8())) << SettingsFileText().toStdString();
    EXPECT_FALSE(SettingsFileText().contains(encrypted));
    EXPECT_EQ(cSettings->strMailsSMTPAuthPassword(), QStringLiteral("alt"));

    // The second start finds nothing to move and still has the password.
    EXPECT_FALSE(Start());
    EXPECT_EQ(cSettings->strMailsSMTPAuthPassword(), QStringLiteral("alt"));
    EXPECT_EQ(InKeyring(), QStringLiteral("alt"));

    // A password changed afterwards stays changed over later starts.
    cSettings->setStrMailsSMTPAuthPassword(QStringLiteral("neu"));
    cSettings->SaveSettings();
    EXPECT_EQ(InKeyring(), QStringLiteral("neu"));
    EXPECT_FALSE(HasSetting(kSection, kKey));
    EXPECT_FALSE(Start());
    EXPECT_EQ(cSettings->strMailsSMTPAuthPassword(), QStringLiteral("neu"));
    EXPECT_EQ(m_service->CountItems(QStringLiteral("Linkhort"), kKey), 1);
}

TEST_F(KeyringTest, SettingsKeyWinsOverTheKeyringWhenPresent) {
    struct Row {
        const char* name;
        std::optional<QString> settings; // soft-encrypted in the settings; nullopt: no key
        std::optional<QString> keyring;
        QString expected;
    };
    const Row rows[] = {
        {"only in the keyring", std::nullopt, QStringLiteral("k"), QStringLiteral("k")},
        {"nowhere", std::nullopt, std::nullopt, QString()},
        {"kept in the settings while the keyring was away", QStringLiteral("s"), QStringLiteral("k"),
         QStringLiteral("s")},
        {"cleared while the keyring was away", QString(), QStringLiteral("k"), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeleteSetting(kSection, kKey);
        if (row.settings)
            KeepInSettings(*row.settings);
        if (row.keyring)
            ASSERT_EQ(m_keyring.Write(kKey, *row.keyring), clsKeyring::Result::Ok);
        else
            ASSERT_EQ(m_keyring.Erase(kKey), clsKeyring::Result::Ok);
        cSettings->LoadSettings(false);
        EXPECT_EQ(cSettings->strMailsSMTPAuthPassword(), row.expected);
    }
}

TEST_F(KeyringTest, ClearedPasswordLeavesNoSecretBehind) {
    cSettings->setStrMailsSMTPAuthPassword(QStringLiteral("geheim"));
    cSettings->SaveSettings();
    ASSERT_EQ(InKeyring(), QStringLiteral("geheim"));
    cSettings->setStrMailsSMTPAuthPassword(QString());
    cSettings->SaveSettings();
    EXPECT_EQ(InKeyring(), QStringLiteral("<none>"));
    EXPECT_EQ(GetSetting(kSection, kKey, QStringLiteral("x")), QString());
    cSettings->LoadSettings(false);
    EXPECT_EQ(cSettings->strMailsSMTPAuthPassword(), QString());
}

// Without a keyring that answers, everything stays as it was before the keyring: the password
// soft-encrypted in the settings, never lost, and no step waits for long.
TEST(KeyringFallbackTest, WithoutSecretServiceTheSettingsKeepThePassword) {
    enum class Env { NoAddress, DeadAddress, BusOnly, Frozen };
    struct Row {
        const char* name;
        Env env;
        qint64 timeoutMs;
    };
    // A long time limit where the failure must come at once; a short one where nobody answers
    // (the bus itself would wait 25 s for every call).
    const Row rows[] = {
        {"no session bus at all", Env::NoAddress, 60000},
        {"a bus address nobody listens on", Env::DeadAddress, 60000},
        {"a bus without a Secret Service", Env::BusOnly, 60000},
        {"a Secret Service that does not answer", Env::Frozen, 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        TestSecretService service;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        RemoveDesktopHints(env);
        // No bus found through the runtime folder either.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        switch (row.env) {
        case Env::NoAddress:
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            break;
        case Env::DeadAddress:
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir.filePath("gone"));
            break;
        case Env::BusOnly:
        case Env::Frozen:
            ASSERT_TRUE(service.Start(row.env == Env::BusOnly ? TestSecretService::Kind::BusOnly
                                                              : TestSecretService::Kind::Keyring))
                << service.strError().toStdString();
            env = service.Environment(env);
            if (row.env == Env::Frozen) {
                ASSERT_EQ(::kill(pid_t(service.lngKeyringPid()), SIGSTOP), 0);
            }
            break;
        }

        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(LKH_KEYRING_PROBE_PATH), {QString::number(row.timeoutMs)});
        ASSERT_TRUE(probe.waitForFinished(90000)) << "the probe hangs";
        const QString output = QString::fromUtf8(probe.readAllStandardOutput());
        SCOPED_TRACE(output.toStdString() + QString::fromUtf8(probe.readAllStandardError()).toStdString());
        ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(probe.exitCode(), 0);
        QMap<QString, QString> seen;
        for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            seen.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));

        EXPECT_EQ(seen.value("blank-read"), QString());
        EXPECT_EQ(seen.value("after-untouched-save"), QStringLiteral("<none>"))
            << "a blank from a missing keyring was written over the kept password";
        EXPECT_EQ(seen.value("moved"), QStringLiteral("0"));
        EXPECT_EQ(seen.value("after-move"), QStringLiteral("alt"));
        EXPECT_EQ(seen.value("loaded"), QStringLiteral("alt"));
        EXPECT_EQ(seen.value("after-save"), QStringLiteral("neu"));
        EXPECT_EQ(seen.value("raw-is-plain"), QStringLiteral("0"));
        EXPECT_EQ(seen.value("reloaded"), QStringLiteral("neu"));
        EXPECT_EQ(seen.value("keyring"), QStringLiteral("Unavailable"));
        // Far below the bus's own 25 s per call: the failure came at once or at the short limit.
        EXPECT_LT(seen.value("elapsed-ms").toLongLong(), 15000);
    }
}
