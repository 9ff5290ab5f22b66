#include "core/gui/clsRecentMenu.h"

#include "core/clsRecent.h"

#include <QAction>
#include <QMenu>

clsRecentMenu::clsRecentMenu(clsRecent* recent, QMenu* menu, QAction* before, QAction* separator)
    : QObject(menu), m_recent(recent), m_menu(menu), m_before(before), m_separator(separator) {
    connect(m_recent, &clsRecent::Changed, this, [this] {
        if (m_blnShow)
            Rebuild();
    });
    Rebuild();
}

// The menu is our parent: we are destroyed while it deletes its children, when it is no longer
// a menu. Its entries are its own children and go with it, so nothing here may reach it.
clsRecentMenu::~clsRecentMenu() = default;

void clsRecentMenu::setShowEntries(bool blnShow) {
    m_blnShow = blnShow;
    if (blnShow) {
        Rebuild();
    } else {
        RemoveEntries();
        if (m_separator)
            m_separator->setVisible(false);
    }
}

void clsRecentMenu::RemoveEntries() {
    for (QAction* action : std::as_const(m_actions)) {
        if (m_menu)
            m_menu->removeAction(action);
        // The entry may be the one whose click is being handled right now.
        action->deleteLater();
    }
    m_actions.clear();
}

void clsRecentMenu::Rebuild() {
    RemoveEntries();
    if (!m_menu || !m_recent)
        return;
    for (const clsRecent::Entry& entry : m_recent->RecentGet()) {
        auto* action = new QAction(entry.strCaption, m_menu);
        action->setObjectName(QStringLiteral("mnuDRecent_%1").arg(entry.Nummer));
        action->setData(entry.strPosition);
        const int nummer = entry.Nummer;
        connect(action, &QAction::triggered, m_recent,
                [recent = m_recent.data(), nummer] { recent->RecentChoose(nummer); });
        m_menu->insertAction(m_before, action);
        m_actions.append(action);
    }
    if (m_separator)
        m_separator->setVisible(!m_actions.isEmpty());
}
