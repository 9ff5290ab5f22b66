/*
 * A dialog that lets the user pick a folder connected to the root and then runs RepairLostEntries
 * to hang the lost entries into it. The chosen folder's Id lives in the "tag" property of the
 * read-only txtMoveTo. The constructor presets it to the trash folder when the trash is in use, or
 * else to the tree's selected folder, and the "..." button changes it through SelectFolderInto.
 * cmdStart_Click checks the Id, disables the target row while the repair runs, asks the main
 * window to reload the tree when entries moved, and reports success.
 */
#include "store/frmRepairDB.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseRead.h"
#include "store/clsStore.h"
#include "store/modStoreMaintenance.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/gui/modMainWindow.h"
#include "tree/gui/modSelectFolder.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Returns the main store only when its database is open; otherwise nullptr.
clsStore* OpenStore() {
    clsStore* store = MainStore();
    return store && store->db() ? store : nullptr;
}
} // namespace

frmRepairDB::frmRepairDB(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRepairDB"));
    setWindowTitle(QStringLiteral("Datenbank reparieren"));

    lblBezDescription =
        new QLabel(QStringLiteral("Diese Funktion kann \"verlorene\" Bookmarks wiederherstellen. LKH sucht "
                                  "dabei nach allen Links, die irgendwo in den Tiefen der Datenbank "
                                  "verloren gegangen sind."),
                   this);
    lblBezDescription->setObjectName(QStringLiteral("lblBezDescription"));
    lblBezDescription->setWordWrap(true);
    // A fixed width of about 56 characters makes the wrapped text take a stable height under the
    // fixed-size layout.
    lblBezDescription->setFixedWidth(lblBezDescription->fontMetrics().averageCharWidth() * 56);
    lblBezMoveTo = new QLabel(QStringLiteral("Verschieben nach:"), this);
    lblBezMoveTo->setObjectName(QStringLiteral("lblBezMoveTo"));
    txtMoveTo = new QLineEdit(this);
    txtMoveTo->setObjectName(QStringLiteral("txtMoveTo"));
    // Read-only, so the target changes only through the "..." button and the shown title stays in
    // step with the Id in the tag.
    txtMoveTo->setReadOnly(true);
    lblBezMoveTo->setBuddy(txtMoveTo);
    cmdMoveTo = new QPushButton(QStringLiteral("..."), this);
    cmdMoveTo->setObjectName(QStringLiteral("cmdMoveTo"));
    cmdMoveTo->setFixedWidth(32);
    cmdMoveTo->setAutoDefault(false);
    cmdStart = new QPushButton(QStringLiteral("S&tarten"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setDefault(true);
    cmdStart->setAutoDefault(true);
    cmdClose = new QPushButton(QStringLiteral("&Schliessen"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);

    auto* target = new QHBoxLayout;
    target->addWidget(lblBezMoveTo);
    target->addWidget(txtMoveTo, 1);
    target->addWidget(cmdMoveTo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblBezDescription);
    layout->addSpacing(6);
    layout->addLayout(target);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdMoveTo, &QPushButton::clicked, this, &frmRepairDB::cmdMoveTo_Click);
    connect(cmdStart, &QPushButton::clicked, this, &frmRepairDB::cmdStart_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmRepairDB::cmdClose_Click);

    // Stays 0 when no store is open or no source gives a folder. ShowTarget then shows no title,
    // and Start warns.
    long preset = 0;
    if (clsStore* store = OpenStore()) {
        if (cSettings->blnUseTrash()) {
            cErrors->Guard([&] { preset = store->cDatabaseRead().GetTrashId(); });
        } else if (ctlBaumstruktur* tree = MainWindow().tree ? MainWindow().tree() : nullptr) {
            preset = tree->SelectedFolder(false);
        }
    }
    ShowTarget(preset);

    adjustSize();
    LoadPos(this, 0, 0, true);
}

frmRepairDB::~frmRepairDB() {
    SavePos(this);
}

void frmRepairDB::ShowTarget(long lngFolder) {
    QString title;
    // No lookup is made for an Id of 0 or below; the title stays empty.
    if (clsStore* store = OpenStore(); store && lngFolder > 0)
        cErrors->Guard([&] { title = store->cDatabaseRead().GetBookmarkWithId(lngFolder)->strTitel(); });
    txtMoveTo->setText(title);
    // A negative Id is stored as 0. cmdStart_Click reads this tag back.
    txtMoveTo->setProperty("tag", qlonglong(lngFolder > 0 ? lngFolder : 0));
}

void frmRepairDB::EnableTarget(bool blnEnabled) {
    lblBezMoveTo->setEnabled(blnEnabled);
    txtMoveTo->setEnabled(blnEnabled);
    cmdMoveTo->setEnabled(blnEnabled);
}

void frmRepairDB::cmdMoveTo_Click() {
    SelectFolderInto(txtMoveTo);
}

void frmRepairDB::cmdStart_Click() {
    // A missing tag converts to 0, which leaves isFolder false and leads to the warning.
    const long target = long(txtMoveTo->property("tag").toLongLong());
    clsStore* store = OpenStore();
    bool isFolder = false;
    if (store && target > 0) {
        cErrors->Guard([&] {
            const auto entry = store->cDatabaseRead().GetBookmarkWithId(target);
            // lngId() 0 marks an Id with no matching row, the same test RepairLostEntries makes.
            isFolder = entry->lngId() != 0 && entry->blnFolder();
        });
    }
    // Checked before the target row is disabled, so a bad choice is reported while the row can
    // still be changed.
    if (!isFolder) {
        cErrors->Warning(QStringLiteral("Der angegebene Ordner existiert nicht."));
        txtMoveTo->setFocus();
        return;
    }

    EnableTarget(false);
    // Stays -1 when RepairLostEntries reports failure, or when the call does not return inside
    // Guard.
    long moved = -1;
    // Paint events run between the rows; clicks wait, so the repair cannot start twice.
    cErrors->Guard([&] {
        moved = RepairLostEntries(*store, target,
                                  [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    });
    // The tree is reloaded only when something moved. A result of 0 still reports the store as
    // repaired.
    if (moved > 0 && MainWindow().needToReloadStruct)
        MainWindow().needToReloadStruct();
    if (moved >= 0)
        cErrors->Info(QStringLiteral("Die Datenbank wurde repariert."));
    EnableTarget(true);
    // After a failure, focus goes back to the target so the user can choose another folder.
    if (moved < 0)
        txtMoveTo->setFocus();
}

void frmRepairDB::cmdClose_Click() {
    // Ends exec() with the Rejected result.
    reject();
}
