#pragma once
// frmSysTrayIconMenu — the notification-area icon and its popup menu. The menu mirrors the items
// of cMenuLoadStruct, which decides what they are; opening the menu rebuilds it from the open
// store, opening a folder's submenu fills that folder in, and a chosen item is handed back.

#include "desktop/clsMenuLoadStruct.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QScreen;
class QSystemTrayIcon;

class frmSysTrayIconMenu : public QObject, public TrayIconWindow {
    Q_OBJECT
public:
    explicit frmSysTrayIconMenu(clsMenuLoadStruct* owner, QObject* parent = nullptr);
    ~frmSysTrayIconMenu() override;

    // Whether the desktop offers a notification area. Tests put their answer in its place; the
    // offscreen platform has none.
    static std::function<bool()>& TrayAvailable();

    // The menu shown on a right click, and the icon.
    QMenu* cM() const { return m_menu; }
    QSystemTrayIcon* Icon() const { return m_icon; }
    // The menu entry of an item of cMenuLoadStruct (null when it is not in the menu).
    QAction* ActionOf(int lIndex) const { return m_actions.value(lIndex); }
    // The submenu of a folder item.
    QMenu* SubmenuOf(int lIndex) const { return m_submenus.value(lIndex); }

    // How many items a menu of this one's style and font holds in one column on the screen.
    int ItemsPerColumn(const QScreen* screen) const;

    void ShowIcon() override;
    void HideIcon() override;
    bool IconShown() const override;
    void setToolTip(const QString& strText) override;
    QString ToolTip() const;

private:
    void OnItemAdded(int lIndex);
    void OnItemChanged(int lIndex);
    void OnCleared();
    QIcon IconOf(int lIconIndex) const;

    clsMenuLoadStruct* m_owner;
    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
    QHash<int, QAction*> m_actions;
    QHash<int, QMenu*> m_submenus;
    QList<QPointer<QMenu>> m_ownedSubmenus;
    bool m_blnIconWanted = false;
    bool m_blnBuilding = false;
};
