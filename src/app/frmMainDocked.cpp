#include "app/frmMainDocked.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/clsWindows.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "desktop/clsAppBarGeometry.h"
#include "desktop/gui/TAppBar.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/gui/modMainWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>

namespace {
constexpr int kTwips = clsWindows::kTwipsPerPixel;
constexpr int kMarginLeft = 60 / kTwips;
constexpr int kMarginTop = 120 / kTwips;
// The edge code the bar had never been given.
constexpr long kDefaultEdge = 5;
// Handed to the bar as it is; see TAppBar::setFlags.
constexpr qint64 kBarFlags = -2147483647;
} // namespace

frmMainDocked::frmMainDocked(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("frmMainDocked"));
    setAttribute(Qt::WA_DeleteOnClose);
    ctlBaumstruktur = new ::ctlBaumstruktur(this);
    ctlBaumstruktur->setObjectName(QStringLiteral("ctlBaumstruktur"));
    // The main window's dialogs (move, properties, link check) serve this tree too.
    if (MainWindow().tree)
        if (::ctlBaumstruktur* main = MainWindow().tree())
            ctlBaumstruktur->Hooks() = main->Hooks();

    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuPOnTop = mnuPopup->addAction(QString());
    mnuPOnTop->setObjectName(QStringLiteral("mnuPOnTop"));
    mnuPOnTop->setCheckable(true);
    mnuPOnTop->setChecked(true);
    mnuPAutoHide = mnuPopup->addAction(QString());
    mnuPAutoHide->setObjectName(QStringLiteral("mnuPAutoHide"));
    mnuPAutoHide->setCheckable(true);
    mnuPopup->addSeparator();
    mnuPSchliessen = mnuPopup->addAction(QString());
    mnuPSchliessen->setObjectName(QStringLiteral("mnuPSchliessen"));
    connect(mnuPopup, &QMenu::aboutToShow, this, &frmMainDocked::UpdateMenuChecks);
    connect(mnuPOnTop, &QAction::triggered, this, [this] { mnuPOnTop_Click(); });
    connect(mnuPAutoHide, &QAction::triggered, this, [this] { mnuPAutoHide_Click(); });
    connect(mnuPSchliessen, &QAction::triggered, this, [this] { close(); });
    InitLanguage();

    resize(150, 400);
    LoadPos(this);
    ReloadStore();

    m_appBar = new TAppBar(this);
    m_appBar->Extends(this);
    m_appBar->setSizes(150, 200);
    m_appBar->setFlags(kBarFlags);
    m_appBar->setSettingsSection(QStringLiteral("AppBar"));
    m_appBar->LoadSettings();
    m_appBar->setEdge(AppBarEdgeFromCode(long(GetSettingLong(QStringLiteral("appBar"), QStringLiteral("edge"), kDefaultEdge))));
    m_appBar->setAlwaysOnTop(cSettings->blnDockingAlwaysOnTop());
    m_appBar->setAutoHide(cSettings->blnDockingAutohide());
    m_appBar->UpdateBar();
    ctlBaumstruktur->setSingleClick(cSettings->blnDockingSingleClick());
    UpdateMenuChecks();
}

frmMainDocked::~frmMainDocked() = default;

void frmMainDocked::InitLanguage() {
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), QStringLiteral("frmMain")));
    mnuPOnTop->setText(QStringLiteral("Immer im &Vordergrund"));
    mnuPAutoHide->setText(QStringLiteral("&Automatisch ausblenden"));
    mnuPSchliessen->setText(QStringLiteral("&Schliessen"));
}

void frmMainDocked::ReloadStore() {
    cErrors->Guard([this] { ctlBaumstruktur->LoadTree(); });
}

void frmMainDocked::UpdateMenuChecks() {
    mnuPOnTop->setChecked(m_appBar->AlwaysOnTop());
    mnuPAutoHide->setChecked(m_appBar->AutoHide());
}

void frmMainDocked::ApplySettings() {
    m_appBar->setAlwaysOnTop(cSettings->blnDockingAlwaysOnTop());
    m_appBar->setAutoHide(cSettings->blnDockingAutohide());
    m_appBar->UpdateBar();
    UpdateMenuChecks();
    ctlBaumstruktur->setSingleClick(cSettings->blnDockingSingleClick());
}

void frmMainDocked::mnuPOnTop_Click() {
    const bool v = !m_appBar->AlwaysOnTop();
    mnuPOnTop->setChecked(v);
    m_appBar->setAlwaysOnTop(v);
    m_appBar->UpdateBar();
    cSettings->setBlnDockingAlwaysOnTop(v);
    SaveSettingBool(QStringLiteral("settings"), QStringLiteral("DockingAlwaysOnTop"), v);
}

void frmMainDocked::mnuPAutoHide_Click() {
    const bool v = !m_appBar->AutoHide();
    mnuPAutoHide->setChecked(v);
    m_appBar->setAutoHide(v);
    m_appBar->UpdateBar();
    cSettings->setBlnDockingAutohide(v);
    SaveSettingBool(QStringLiteral("settings"), QStringLiteral("DockingAutohide"), v);
}

void frmMainDocked::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void frmMainDocked::Layout() {
    ctlBaumstruktur->setGeometry(kMarginLeft, kMarginTop, std::max(0, width() - kMarginLeft),
                                 std::max(0, height() - kMarginTop));
}

void frmMainDocked::contextMenuEvent(QContextMenuEvent* event) {
    // The tree has its own menu; this one belongs to the window's margin.
    mnuPopup->popup(event->globalPos());
    event->accept();
}

void frmMainDocked::closeEvent(QCloseEvent* event) {
    if (!m_blnUnloaded) {
        m_blnUnloaded = true;
        SavePos(this);
        m_appBar->SaveSettings();
        SaveSettingLong(QStringLiteral("appBar"), QStringLiteral("edge"), AppBarEdgeCode(m_appBar->Edge()));
        m_appBar->Detach();
        Q_EMIT Closed();
    }
    event->accept();
}
