/*
 * Each shortcut is stored in section "shortcuts" as six values named by its key plus a digit: 1
 * the key code, 2 Shift, 3 Control, 4 Alt, 5 active, 6 Super. A shortcut named "Open" thus uses
 * "Open1" to "Open6". A missing value reads as 0 or false.
 */
#include "core/clsSettingsShortcuts.h"

#include "core/modSettingsStore.h"

namespace {
const QString kSection = QStringLiteral("shortcuts");
}

void clsSettingsShortcut::Load() {
    intKeyCode = int(GetSettingLong(kSection, strKey + QLatin1Char('1'), 0));
    blnShift = GetSettingBool(kSection, strKey + QLatin1Char('2'), false);
    blnControl = GetSettingBool(kSection, strKey + QLatin1Char('3'), false);
    blnAlt = GetSettingBool(kSection, strKey + QLatin1Char('4'), false);
    blnActive = GetSettingBool(kSection, strKey + QLatin1Char('5'), false);
    blnSuper = GetSettingBool(kSection, strKey + QLatin1Char('6'), false);
}

void clsSettingsShortcut::Save() const {
    SaveSettingLong(kSection, strKey + QLatin1Char('1'), intKeyCode);
    SaveSettingBool(kSection, strKey + QLatin1Char('2'), blnShift);
    SaveSettingBool(kSection, strKey + QLatin1Char('3'), blnControl);
    SaveSettingBool(kSection, strKey + QLatin1Char('4'), blnAlt);
    SaveSettingBool(kSection, strKey + QLatin1Char('5'), blnActive);
    SaveSettingBool(kSection, strKey + QLatin1Char('6'), blnSuper);
}

// Add never checks for an existing name, so a name can be added twice.
void clsSettingsShortcuts::Add(const QString& strKey) { m_items.append(std::make_shared<clsSettingsShortcut>(strKey)); }

// Names match case-insensitively, and the first match wins. The result is nullptr when no name
// matches, and a pointer stays valid only while the list still holds that item.
clsSettingsShortcut* clsSettingsShortcuts::Item(const QString& strKey) const {
    for (const auto& s : m_items)
        if (s->strKey.compare(strKey, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}
