// The main window's undo and redo items and the count of selected entries above the edit panel.

#include "app/frmMain.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "store/clsStore.h"
#include "store/clsUndo.h"
#include "tree/ctlBaumstruktur.h"

#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

void frmMain::BuildUndoMenu() {
    mnuERückgängig = new QAction(QStringLiteral("&Rückgängig"), mnuExtras);
    mnuERückgängig->setObjectName(QStringLiteral("mnuERückgängig"));
    mnuERückgängig->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEWiederherstellen = new QAction(QStringLiteral("&Wiederherstellen"), mnuExtras);
    mnuEWiederherstellen->setObjectName(QStringLiteral("mnuEWiederherstellen"));
    mnuEWiederherstellen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QAction* first = mnuExtras->actions().value(0);
    mnuExtras->insertAction(first, mnuERückgängig);
    mnuExtras->insertAction(first, mnuEWiederherstellen);
    QAction* separator = mnuExtras->insertSeparator(first);
    separator->setObjectName(QStringLiteral("mnuETrennUndo"));
    m_storeItems << mnuERückgängig << mnuEWiederherstellen;
    On(mnuERückgängig, mnuExtras, [this] { UndoStep(false); });
    On(mnuEWiederherstellen, mnuExtras, [this] { UndoStep(true); });
    connect(mnuExtras, &QMenu::aboutToShow, this, [this] {
        const bool store = m_store->db() != nullptr;
        mnuERückgängig->setEnabled(store && StoreUndo(m_store.get()).CanUndo());
        mnuEWiederherstellen->setEnabled(store && StoreUndo(m_store.get()).CanRedo());
    });
    // The menu may not be opened before the keys are pressed: they stay usable and do nothing
    // when there is nothing to do.
    connect(mnuExtras, &QMenu::aboutToHide, this, [this] {
        const bool store = m_store->db() != nullptr;
        mnuERückgängig->setEnabled(store);
        mnuEWiederherstellen->setEnabled(store);
    });

    lblSelectionCount = new QLabel(fraSelectedEntry);
    lblSelectionCount->setObjectName(QStringLiteral("lblSelectionCount"));
    lblSelectionCount->setWordWrap(true);
    lblSelectionCount->hide();
    if (auto* layout = qobject_cast<QVBoxLayout*>(fraSelectedEntry->layout()))
        layout->insertWidget(0, lblSelectionCount);
    connect(ctlBaumstruktur->Treeview(), &QTreeWidget::itemSelectionChanged, this, &frmMain::ShowSelectionCount);
}

void frmMain::UndoStep(bool blnRedo) {
    if (!m_store->db())
        return;
    // A field being edited is taken into the record first, so the save question sees it.
    CommitFocusedField();
    ctlBaumstruktur->Core().UndoStep(blnRedo);
    FillEditPanel();
    ShowSelectionCount();
}

void frmMain::ShowSelectionCount() {
    const int count = int(ctlBaumstruktur->SelectedKeys().size());
    lblSelectionCount->setVisible(count > 1);
    if (count > 1)
        lblSelectionCount->setText(QStringLiteral("%1 Einträge ausgewählt; hier steht der erste davon.").arg(count));
}
