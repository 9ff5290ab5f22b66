#include "core/clsMailPassword.h"

#include "core/clsKeyring.h"
#include "core/clsSecurity.h"
#include "core/modSecretMemory.h"
#include "core/modSettingsStore.h"

const QString clsMailPassword::strKeyringService = QStringLiteral("Linkhort");
const QString clsMailPassword::strKey = QStringLiteral("MailSMTPAuthPassword");

namespace {
const QString kSection = QStringLiteral("settings");
bool s_keyringEnabled = false;

QString SettingsPassword() {
    const QString stored = GetSetting(kSection, clsMailPassword::strKey);
    return stored.isEmpty() ? QString() : clsSecurity::SoftEncryption(stored);
}

void SaveSettingsPassword(const QString& strPassword) {
    SaveSetting(kSection, clsMailPassword::strKey,
                strPassword.isEmpty() ? QString() : clsSecurity::SoftEncryption(strPassword));
}

// Writes and reads back: only a password the keyring returns unchanged counts as kept there.
bool KeptInKeyring(const QString& strPassword) {
    clsKeyring keyring(clsMailPassword::strKeyringService);
    if (keyring.Write(clsMailPassword::strKey, strPassword) != clsKeyring::Result::Ok)
        return false;
    QString back;
    return keyring.Read(clsMailPassword::strKey, back) == clsKeyring::Result::Ok && back == strPassword;
}
} // namespace

void clsMailPassword::setKeyringEnabled(bool blnEnabled) {
    s_keyringEnabled = blnEnabled;
}

bool clsMailPassword::blnKeyringEnabled() {
    return s_keyringEnabled;
}

QString clsMailPassword::Load() {
    if (!s_keyringEnabled || HasSetting(kSection, strKey))
        return SettingsPassword();
    QString password;
    // Not found or no keyring: no password now; sending asks for one, nothing is overwritten.
    if (clsKeyring(strKeyringService).Read(strKey, password) != clsKeyring::Result::Ok)
        return QString();
    return password;
}

void clsMailPassword::Save(const QString& strPassword) {
    if (!s_keyringEnabled) {
        SaveSettingsPassword(strPassword);
        return;
    }
    if (strPassword.isEmpty()) {
        SaveSettingsPassword(QString());
        // No stale secret stays behind in the keyring; when it is away the empty settings value
        // still wins over it.
        clsKeyring(strKeyringService).Erase(strKey);
        return;
    }
    if (KeptInKeyring(strPassword))
        DeleteSetting(kSection, strKey);
    else
        SaveSettingsPassword(strPassword);
}

bool clsMailPassword::MoveToKeyring() {
    if (!s_keyringEnabled)
        return false;
    const QString password = SettingsPassword();
    // Nothing in the settings (already moved, or never set): the keyring is not even asked, so a
    // start costs nothing for those who do not send mail with a password.
    if (password.isEmpty())
        return false;
    if (!KeptInKeyring(password))
        return false;
    DeleteSetting(kSection, strKey);
    return true;
}

clsMailPassword::Place clsMailPassword::WhereKept() {
    if (!s_keyringEnabled)
        return Place::SettingsFileNoKeyring;
    // Asked every time: a keyring that was away at start may answer by now, and one that hung
    // answers at once from then on.
    QString probe;
    const bool answers = clsKeyring(strKeyringService).Read(strKey, probe) != clsKeyring::Result::Unavailable;
    WipeSecret(probe);
    if (!answers)
        return Place::SettingsFileNoKeyring;
    return SettingsPassword().isEmpty() ? Place::Keyring : Place::SettingsFile;
}
