#pragma once
// The per-user settings store: every value a text under application "LKH3", a section and a key.
// On Linux this is the INI file ~/.config/LKH3/LKH3.conf.

#include <QString>

QString GetSetting(const QString& strSection, const QString& strKey, const QString& strDefault = QString());
bool HasSetting(const QString& strSection, const QString& strKey);
void SaveSetting(const QString& strSection, const QString& strKey, const QString& strValue);
void DeleteSetting(const QString& strSection, const QString& strKey);

// Typed reads that never fail: a missing or garbled value gives the default.
bool GetSettingBool(const QString& strSection, const QString& strKey, bool blnDefault);
qint64 GetSettingLong(const QString& strSection, const QString& strKey, qint64 lngDefault);
void SaveSettingBool(const QString& strSection, const QString& strKey, bool blnValue);
void SaveSettingLong(const QString& strSection, const QString& strKey, qint64 lngValue);

// Groups many writes into one write of the file (the file is written when the last batch ends).
class SettingsBatch {
public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
};

// Removes every value (tests start from an empty store).
void ClearAllSettings();

// Path of the settings file, for messages and the README.
QString SettingsFilePath();
