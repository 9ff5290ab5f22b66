#pragma once
// Shows the recent-files list in a menu: one entry per used slot, "&1 Links.lkh" and so on,
// placed before a given action, with an optional separator that is visible only while there
// are entries. Choosing an entry hands it to the list, which raises OpenStore/OpenFtpStore.

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class clsRecent;

class clsRecentMenu : public QObject {
    Q_OBJECT
public:
    // before: the entries go in front of this action (at the end of the menu when null).
    clsRecentMenu(clsRecent* recent, QMenu* menu, QAction* before = nullptr, QAction* separator = nullptr);
    ~clsRecentMenu() override;

    // Off: the menu shows no entries and hides the separator. On: the entries follow the list.
    void setShowEntries(bool blnShow);
    bool showEntries() const { return m_blnShow; }

    void Rebuild();
    const QList<QAction*>& entries() const { return m_actions; }

private:
    void RemoveEntries();

    QPointer<clsRecent> m_recent;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_before;
    QPointer<QAction> m_separator;
    QList<QAction*> m_actions;
    bool m_blnShow = true;
};
