#include "desktop/frmSysTrayIconMenu.h"
#include "tree/gui/modSiteIconView.h"

#include "core/modDesktopSupport.h"
#include "core/modFunctions.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>

#include <algorithm>

frmSysTrayIconMenu::frmSysTrayIconMenu(clsMenuLoadStruct* owner, QObject* parent) : QObject(parent), m_owner(owner) {
    setObjectName(QStringLiteral("frmSysTrayIconMenu"));
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("cM"));
    m_icon = new QSystemTrayIcon(this);
    m_icon->setObjectName(QStringLiteral("SysTrayIcon"));
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(ProgramDataFolder() + QStringLiteral("icons/linkhort.png"));
    m_icon->setIcon(icon);
    // The menu is rebuilt each time it opens, so that it always shows the store open now; the
    // notification area opens it itself, whichever protocol it speaks.
    m_icon->setContextMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // The menu opens where the pointer is (the notification area); its submenus open beside it.
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            m_owner->setIntMaxEntries(ItemsPerColumn(screen));
        m_blnBuilding = true;
        m_owner->LoadTree();
        m_blnBuilding = false;
    });
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            m_owner->SysTrayDoubleClick();
    });
    connect(m_owner, &clsMenuLoadStruct::ItemAdded, this, &frmSysTrayIconMenu::OnItemAdded);
    connect(m_owner, &clsMenuLoadStruct::ItemChanged, this, &frmSysTrayIconMenu::OnItemChanged);
    connect(m_owner, &clsMenuLoadStruct::Cleared, this, &frmSysTrayIconMenu::OnCleared);
    for (int i = 1; i <= m_owner->Items().size(); ++i)
        OnItemAdded(i);
}

frmSysTrayIconMenu::~frmSysTrayIconMenu() {
    m_icon->hide();
    if (m_owner->Window() == this)
        m_owner->PutToTNA(nullptr);
    for (const QPointer<QMenu>& sub : std::as_const(m_ownedSubmenus))
        delete sub.data();
    delete m_menu;
}

std::function<bool()>& frmSysTrayIconMenu::TrayAvailable() {
    std::function<bool()>& probe = DesktopTrayAvailable();
    if (!probe)
        probe = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return probe;
}

int frmSysTrayIconMenu::ItemsPerColumn(const QScreen* screen) const {
    // Measured on a menu laid out by the style itself, with the tallest kind of item the menu
    // has (an icon beside the text, a submenu arrow); what the items leave over is the frame.
    QMenu probe;
    probe.setFont(m_menu->font());
    const QIcon icon = probe.style()->standardIcon(QStyle::SP_DirIcon);
    probe.addAction(icon, QStringLiteral("Äg"));
    probe.addMenu(new QMenu(QStringLiteral("Äg"), &probe))->setIcon(icon);
    probe.addAction(QStringLiteral("Äg"));
    int items = 0;
    int tallest = 0;
    for (QAction* a : probe.actions()) {
        const int h = probe.actionGeometry(a).height();
        items += h;
        tallest = std::max(tallest, h);
    }
    const int frame = probe.sizeHint().height() - items;
    if (tallest <= 0)
        return clsMenuLoadStruct::kDefaultMaxEntries;
    return std::max(2, (screen->availableGeometry().height() - frame) / tallest);
}

void frmSysTrayIconMenu::ShowIcon() {
    m_blnIconWanted = true;
    if (TrayAvailable()())
        m_icon->show();
}

void frmSysTrayIconMenu::HideIcon() {
    m_blnIconWanted = false;
    m_icon->hide();
}

bool frmSysTrayIconMenu::IconShown() const {
    return m_blnIconWanted && TrayAvailable()();
}

void frmSysTrayIconMenu::setToolTip(const QString& strText) {
    if (m_icon->toolTip() != strText)
        m_icon->setToolTip(strText);
}

QString frmSysTrayIconMenu::ToolTip() const {
    return m_icon->toolTip();
}

QIcon frmSysTrayIconMenu::IconOf(int lIconIndex) const {
    static const char* const files[] = {"linkhort.png", "folder_c.png", "file.png"};
    if (lIconIndex < 0 || lIconIndex > 2)
        return QIcon();
    if (lIconIndex == 0 && !m_icon->icon().isNull())
        return m_icon->icon();
    return QIcon(ProgramDataFolder() + QStringLiteral("icons/") + QLatin1String(files[lIconIndex]));
}

void frmSysTrayIconMenu::OnItemAdded(int lIndex) {
    const TrayMenuItem* item = m_owner->Item(lIndex);
    if (!item)
        return;
    QMenu* parentMenu = item->lngParentIndex == 0 ? m_menu : m_submenus.value(item->lngParentIndex);
    if (!parentMenu)
        return;
    // A placeholder of an empty folder goes once the folder has an entry.
    for (QAction* a : parentMenu->actions())
        if (a->property("placeholder").toBool()) {
            parentMenu->removeAction(a);
            delete a;
        }
    const quint64 generation = m_owner->lngGeneration();
    const QString key = item->strKey;
    QAction* action = nullptr;
    if (item->IsSeparator()) {
        action = parentMenu->addSeparator();
    } else if (key.startsWith(QLatin1String("fo_"))) {
        // Every folder has a submenu, filled when it is about to open.
        auto* sub = new QMenu(item->strCaption, parentMenu);
        sub->setObjectName(QStringLiteral("mnu_") + key);
        sub->setIcon(IconOf(item->lngIconIndex));
        m_ownedSubmenus.append(sub);
        action = parentMenu->addMenu(sub);
        m_submenus.insert(lIndex, sub);
        connect(sub, &QMenu::aboutToShow, this, [this, sub, generation, lIndex, key] {
            m_owner->MenuOpened(generation, lIndex, key);
            if (generation == m_owner->lngGeneration() && sub->actions().isEmpty()) {
                QAction* empty = sub->addAction(QStringLiteral("(leer)"));
                empty->setEnabled(false);
                empty->setProperty("placeholder", true);
            }
        });
    } else {
        action = parentMenu->addAction(SiteIcon(item->strSiteIcon, IconOf(item->lngIconIndex)), item->strCaption);
        action->setCheckable(item->bCheckable);
        action->setChecked(item->bChecked);
        action->setEnabled(item->bEnabled);
        if (item->bDefault)
            parentMenu->setDefaultAction(action);
        // Queued, so that the menu is closed and its event loop has ended before the command
        // runs: "Beenden" and opening another window must not happen inside the menu.
        connect(action, &QAction::triggered, this,
                [this, generation, lIndex, key] { m_owner->MenuClick(generation, lIndex, key); }, Qt::QueuedConnection);
    }
    action->setObjectName(key.isEmpty() ? QStringLiteral("sep") : key);
    m_actions.insert(lIndex, action);
}

void frmSysTrayIconMenu::OnItemChanged(int lIndex) {
    const TrayMenuItem* item = m_owner->Item(lIndex);
    if (QAction* action = m_actions.value(lIndex); item && action)
        action->setText(item->strCaption);
}

void frmSysTrayIconMenu::OnCleared() {
    // A rebuild while the menu opens keeps it open; a store that closed under an open menu
    // takes the menu away with its items.
    if (!m_blnBuilding)
        m_menu->hide();
    m_menu->clear();
    m_actions.clear();
    m_submenus.clear();
    for (const QPointer<QMenu>& sub : std::as_const(m_ownedSubmenus))
        if (sub) {
            sub->hide();
            sub->deleteLater();
        }
    m_ownedSubmenus.clear();
}
