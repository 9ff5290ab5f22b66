/*
 * Runs the move dialog. The constructor builds a folders-only tree on the global store with Move
 * and Cancel buttons. setLngMoveWhat loads that tree, hides the entry being moved, preselects the
 * last folder chosen and blocks in exec(). The buttons then leave the target in m_lngMoveTo for
 * the caller. The last target is kept in the saved settings, and the window position is restored
 * on creation and saved on destruction.
 */
#include "tree/frmMove.h"

#include "core/clsSettings.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/gui/modMainWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Settings section and key under which the last chosen target folder survives between dialogs.
const QString kSavedSection = QStringLiteral("miscSavedSettings");
const QString kLastFolder = QStringLiteral("moveFolderLast");
} // namespace

frmMove::frmMove(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmMove"));

    lblMoveTo = new QLabel(this);
    lblMoveTo->setObjectName(QStringLiteral("lblMoveTo"));
    ctlBaumstruktur = new ::ctlBaumstruktur(this);
    ctlBaumstruktur->setObjectName(QStringLiteral("ctlBaumstruktur"));
    ctlBaumstruktur->setShowOnlyFolders(true);
    ctlBaumstruktur->setUseGlobalDB(true);
    // Single click follows the main window's setting; without a settings object it stays off.
    ctlBaumstruktur->setSingleClick(cSettings && cSettings->blnMainSingleClick());
    cmdVerschieben = new QPushButton(this);
    cmdVerschieben->setObjectName(QStringLiteral("cmdVerschieben"));
    cmdVerschieben->setDefault(true);
    cmdVerschieben->setAutoDefault(true);
    cmdAbbrechen = new QPushButton(this);
    cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));
    cmdAbbrechen->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdVerschieben);
    buttons->addWidget(cmdAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMoveTo);
    layout->addWidget(ctlBaumstruktur, 1);
    layout->addLayout(buttons);

    connect(cmdVerschieben, &QPushButton::clicked, this, &frmMove::cmdVerschieben_Click);
    connect(cmdAbbrechen, &QPushButton::clicked, this, &frmMove::cmdAbbrechen_Click);

    // New and renamed folders here are the main window's too.
    connect(ctlBaumstruktur, &::ctlBaumstruktur::Changed, this, [] {
        if (MainWindow().needToReloadStruct)
            MainWindow().needToReloadStruct();
    });

    InitLanguage();
    resize(300, 380);
    LoadPos(this, 2685, 2325, false);
}

frmMove::~frmMove() {
    SavePos(this);
}

void frmMove::InitLanguage() {
    const QString sec = QStringLiteral("frmMove");
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), sec));
    lblMoveTo->setText(GetLanguageText(QStringLiteral("MoveTo"), sec));
    cmdVerschieben->setText(GetLanguageText(QStringLiteral("ButtonMove"), sec));
    cmdAbbrechen->setText(GetLanguageText(QStringLiteral("ButtonCancel")));
}

void frmMove::setLngMoveWhat(long lngId) {
    m_lngMoveWhat = lngId;
    // Cleared first so that a choice from an earlier call on the same dialog cannot be read as
    // this call's answer.
    m_lngMoveTo = 0;
    ctlBaumstruktur->LoadTree();
    ctlBaumstruktur->HideFromTree(lngId);
    // A last folder that is gone, or lies inside the entry being moved, is not reachable in
    // this tree; the root then stays selected.
    const long last = long(GetSettingLong(kSavedSection, kLastFolder, 0));
    if (last > 0)
        ctlBaumstruktur->SelectEntry(last);
    ctlBaumstruktur->Treeview()->setFocus();
    exec();
}

void frmMove::cmdVerschieben_Click() {
    // The remembered folder is written only on Move, so Cancel keeps the previous one for the next
    // dialog.
    SaveSettingLong(kSavedSection, kLastFolder, ctlBaumstruktur->SelectedFolder(true));
    m_lngMoveTo = ctlBaumstruktur->SelectedFolder(false);
    accept();
}

void frmMove::cmdAbbrechen_Click() {
    m_lngMoveTo = 0;
    QDialog::reject();
}

// Sending Esc and window closing through the Cancel handler makes them zero m_lngMoveTo too.
void frmMove::reject() {
    cmdAbbrechen_Click();
}
