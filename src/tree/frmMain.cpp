/*
 * Builds the main window with a centred empty label as its only central widget, takes its title
 * from the language texts and restores its saved position; closing saves the position again.
 */
#include "tree/frmMain.h"

#include "core/gui/modWindowsGui.h"
#include "core/modLanguage.h"

#include <QCloseEvent>
#include <QLabel>

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    auto* placeholder = new QLabel(this);
    placeholder->setObjectName(QStringLiteral("lblEmpty"));
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    resize(800, 560);
    InitLanguage();
    LoadPos(this, 0, 0, false);
}

frmMain::~frmMain() = default;

void frmMain::InitLanguage() {
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), QStringLiteral("frmMain")));
}

void frmMain::ActivateFromOutside() {
    // showNormal comes first so that a minimised window is restored before it is raised.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void frmMain::closeEvent(QCloseEvent* event) {
    SavePos(this);
    event->accept();
}
