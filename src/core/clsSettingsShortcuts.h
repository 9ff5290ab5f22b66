#pragma once
// The global shortcut definitions kept in section "shortcuts".

#include <QList>
#include <QString>
#include <memory>

class clsSettingsShortcut {
public:
    explicit clsSettingsShortcut(const QString& strKey) : strKey(strKey) {}

    QString strKey;
    int intKeyCode = 0;
    bool blnShift = false;
    bool blnControl = false;
    bool blnAlt = false;
    bool blnActive = false;
    // The Super (logo) key must be held. Settings files from before it was known lack the value:
    // without Super, as they were meant.
    bool blnSuper = false;

    void Load();
    void Save() const;
};

class clsSettingsShortcuts {
public:
    void Add(const QString& strKey);
    int Count() const { return int(m_items.size()); }
    clsSettingsShortcut* Item(int index) const { return m_items.at(index).get(); }
    clsSettingsShortcut* Item(const QString& strKey) const;
    void Clear() { m_items.clear(); }

private:
    QList<std::shared_ptr<clsSettingsShortcut>> m_items;
};
