#pragma once
// Where the SMTP password is kept. With the keyring switched on (the desktop program does that
// at start) and a Secret Service answering, it lives in the keyring under service "Linkhort",
// key "MailSMTPAuthPassword", and the settings hold no such key. Without a keyring it stays
// soft-encrypted in the settings, under the same key, as it always was; the command-line tool
// and anything that never switches the keyring on keep to that.
//
// The settings key, when present, always wins: it only holds a password when the keyring could
// not take it, so that value is the newer one, and an empty value there means "no password" (a
// password cleared while the keyring was away must not come back from it later).

#include <QString>

class clsMailPassword {
public:
    static void setKeyringEnabled(bool blnEnabled);
    static bool blnKeyringEnabled();

    // The password as kept: the settings value when the key is there, else the keyring's.
    static QString Load();
    // Keeps the password: in the keyring when it took the value and gave it back unchanged (the
    // settings key is removed then), else soft-encrypted in the settings. An empty password
    // is written to the settings and erased from the keyring.
    static void Save(const QString& strPassword);
    // At start: moves a password kept in the settings into the keyring. The settings value goes
    // only once the keyring has given the password back unchanged; a failed attempt leaves it
    // and the next start tries again. True when a password was moved.
    static bool MoveToKeyring();

    // Where the password is kept now, for the options page to say so.
    enum class Place {
        Keyring,
        SettingsFile,          // still in the settings, though the keyring answers now
        SettingsFileNoKeyring, // in the settings, since no keyring is used or none answers
    };
    static Place WhereKept();

    static const QString strKeyringService;
    static const QString strKey;
};
