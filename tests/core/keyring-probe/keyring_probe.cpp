// Plays what the desktop program does with the SMTP password, in whatever keyring environment
// the test started it in, and prints what it saw as "name=value" lines for the test to check.
// One process per environment: the keyring library keeps its first bus connection for good.
//
//   keyring_probe TIMEOUT_MS

#include "LkhTest.h"

#include "core/clsKeyring.h"
#include "core/clsMailPassword.h"
#include "core/clsSecurity.h"
#include "core/modSettingsStore.h"
#include "desktop/modGlobalObjects.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <memory>

namespace {
const QString kSection = QStringLiteral("settings");
const QString kKey = QStringLiteral("MailSMTPAuthPassword");

QString StoredPassword() {
    if (!HasSetting(kSection, kKey))
        return QStringLiteral("<none>");
    return clsSecurity::SoftEncryption(GetSetting(kSection, kKey));
}

const char* Name(clsKeyring::Result r) {
    switch (r) {
    case clsKeyring::Result::Ok:
        return "Ok";
    case clsKeyring::Result::NotFound:
        return "NotFound";
    case clsKeyring::Result::Unavailable:
        return "Unavailable";
    }
    return "?";
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LkhTestInit();
    ClearAllSettings();
    InitGlobalObjects();
    cErrors->setPromptService(std::make_unique<ScriptedPrompts>());
    QTextStream out(stdout);
    clsKeyring::setTimeoutMs(app.arguments().value(1, QStringLiteral("5000")).toLongLong());
    clsMailPassword::setKeyringEnabled(true);
    QElapsedTimer clock;
    clock.start();

    // The password went to the keyring on an earlier run: the settings have no key. Opening and
    // saving the options without touching the password must not write the blank that the
    // missing keyring gave in its place.
    cSettings->LoadSettings(false);
    out << "blank-read=" << cSettings->strMailsSMTPAuthPassword() << '\n';
    cSettings->SaveSettings();
    out << "after-untouched-save=" << StoredPassword() << '\n';

    // A password soft-encrypted in the settings, as kept without a keyring.
    SaveSetting(kSection, kKey, clsSecurity::SoftEncryption(QStringLiteral("alt")));
    out << "moved=" << clsMailPassword::MoveToKeyring() << '\n';
    out << "after-move=" << StoredPassword() << '\n';
    cSettings->LoadSettings(false);
    out << "loaded=" << cSettings->strMailsSMTPAuthPassword() << '\n';

    cSettings->setStrMailsSMTPAuthPassword(QStringLiteral("neu"));
    cSettings->SaveSettings();
    out << "after-save=" << StoredPassword() << '\n';
    out << "raw-is-plain=" << (GetSetting(kSection, kKey) == QStringLiteral("neu")) << '\n';
    cSettings->LoadSettings(false);
    out << "reloaded=" << cSettings->strMailsSMTPAuthPassword() << '\n';

    QString value;
    clsKeyring keyring;
    out << "keyring=" << Name(keyring.Read(kKey, value)) << '\n';
    out << "elapsed-ms=" << clock.elapsed() << '\n';
    out.flush();

    FreeGlobalObjects();
    return 0;
}
