/*
 * Lists the bookmarks whose check failed and lets the user open, delete, reset or inspect them.
 * Each row stores a key "fi_<id>" and the numeric id in column 0, and the popup actions find their
 * bookmark through these. Open and Properties act on the current row only, while Delete and Reset
 * act on every selected row. Delete and Reset work on the main store and report back by signal, so
 * the owner reloads its tree or switches a node's image. The window position is saved both when it
 * is hidden and when it is destroyed.
 */
#include "net/frmCheckLinksDetails.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseRead.h"
#include "store/clsStore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The key role holds the "fi_<id>" string that RowWithKey and NodeStatus use. The tag role holds
// the id as a number, which IdOf reads.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;
} // namespace

frmCheckLinksDetails::frmCheckLinksDetails(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCheckLinksDetails"));
    setWindowTitle(QStringLiteral("Links prüfen - Fehler"));
    lblBez = new QLabel(QStringLiteral("Bei folgenden Bookmarks ist ein Fehler aufgetreten:"), this);
    lblBez->setObjectName(QStringLiteral("lblBez"));
    lstLinks = new QTreeWidget(this);
    lstLinks->setObjectName(QStringLiteral("lstLinks"));
    lstLinks->setRootIsDecorated(false);
    lstLinks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstLinks->setHeaderLabels({QStringLiteral("Titel"), QStringLiteral("URL"), QStringLiteral("Status")});
    lstLinks->setContextMenuPolicy(Qt::CustomContextMenu);
    cmdSchliessen = new QPushButton(QStringLiteral("&Schliessen"), this);
    cmdSchliessen->setObjectName(QStringLiteral("cmdSchliessen"));

    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuPAufrufen = mnuPopup->addAction(QStringLiteral("Aufrufen"));
    mnuPAufrufen->setObjectName(QStringLiteral("mnuPAufrufen"));
    mnuPopup->setDefaultAction(mnuPAufrufen);
    mnuPLoeschen = mnuPopup->addAction(QStringLiteral("Löschen"));
    mnuPLoeschen->setObjectName(QStringLiteral("mnuPLöschen"));
    mnuPResetHTTP = mnuPopup->addAction(QStringLiteral("Status zurücksetzen"));
    mnuPResetHTTP->setObjectName(QStringLiteral("mnuPResetHTTP"));
    mnuPopup->addSeparator();
    mnuPEigenschaften = mnuPopup->addAction(QStringLiteral("Eigenschaften"));
    mnuPEigenschaften->setObjectName(QStringLiteral("mnuPEigenschaften"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSchliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblBez);
    layout->addWidget(lstLinks, 1);
    layout->addLayout(buttons);

    connect(cmdSchliessen, &QPushButton::clicked, this, &QWidget::hide);
    // The menu is only offered when the list has rows, so with an empty list a right click does
    // nothing.
    connect(lstLinks, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (lstLinks->topLevelItemCount() > 0)
            mnuPopup->popup(lstLinks->viewport()->mapToGlobal(pos));
    });
    connect(lstLinks, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { Aufrufen(); });
    connect(mnuPAufrufen, &QAction::triggered, this, &frmCheckLinksDetails::Aufrufen);
    connect(mnuPLoeschen, &QAction::triggered, this, &frmCheckLinksDetails::Loeschen);
    connect(mnuPResetHTTP, &QAction::triggered, this, &frmCheckLinksDetails::ResetHTTP);
    connect(mnuPEigenschaften, &QAction::triggered, this, &frmCheckLinksDetails::Eigenschaften);
    resize(560, 320);
    LoadPos(this, 4830, 3510);
}

frmCheckLinksDetails::~frmCheckLinksDetails() {
    SavePos(this);
}

// Columns are fitted each time the window is shown, which covers rows added while it was hidden.
void frmCheckLinksDetails::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    AutosizeColumns(lstLinks);
}

// The Schliessen button only hides the window, so the position is saved here as well as in the
// destructor.
void frmCheckLinksDetails::hideEvent(QHideEvent* event) {
    SavePos(this);
    QDialog::hideEvent(event);
}

// Example: AddRow(42, ...) gives a row with key "fi_42" and tag 42. An empty status info leaves
// the status cell without a tool tip.
void frmCheckLinksDetails::AddRow(long lngId, const QString& strTitel, const QString& strURL, const QString& strStatus,
                                  const QString& strStatusInfo) {
    auto* item = new QTreeWidgetItem(lstLinks, {strTitel, strURL, strStatus});
    item->setData(0, kKeyRole, QStringLiteral("fi_%1").arg(lngId));
    item->setData(0, kTagRole, qlonglong(lngId));
    if (!strStatusInfo.isEmpty())
        item->setToolTip(2, strStatusInfo);
}

void frmCheckLinksDetails::Clear() {
    lstLinks->clear();
}

// Searches the rows in order and returns the first whose key matches, so with duplicate keys the
// later rows are never found. Returns nullptr when none matches.
QTreeWidgetItem* frmCheckLinksDetails::RowWithKey(const QString& strKey) const {
    for (int i = 0; i < lstLinks->topLevelItemCount(); ++i)
        if (lstLinks->topLevelItem(i)->data(0, kKeyRole).toString() == strKey)
            return lstLinks->topLevelItem(i);
    return nullptr;
}

long frmCheckLinksDetails::IdOf(const QTreeWidgetItem* item) {
    // A null item gives 0, and so does a row without a tag, since an empty QVariant converts to 0.
    return item ? long(item->data(0, kTagRole).toLongLong()) : 0;
}

void frmCheckLinksDetails::Aufrufen() {
    QTreeWidgetItem* item = lstLinks->currentItem();
    if (item && item->data(0, kKeyRole).toString().startsWith(QLatin1String("fi")))
        Q_EMIT ExecuteBookmark(IdOf(item));
}

void frmCheckLinksDetails::Loeschen() {
    clsStore* store = MainStore();
    if (!store || !store->db())
        return;
    bool removed = false;
    // selectedItems returns a copy, so deleting rows inside the loop does not change the list
    // being walked.
    const QList<QTreeWidgetItem*> selected = lstLinks->selectedItems();
    for (QTreeWidgetItem* item : selected) {
        const long id = IdOf(item);
        const QString key = item->data(0, kKeyRole).toString();
        cErrors->Guard([&] {
            // Bookmarks that refuse deletion are skipped and keep their row. A DeleteEntry result
            // of 0 or more counts as success.
            if (!store->cDatabaseRead().GetBookmarkWithId(id)->blnCanDelete())
                return;
            if (store->cDatabaseData().DeleteEntry(id, false, false) >= 0) {
                delete RowWithKey(key);
                removed = true;
            }
        });
    }
    // One reload is asked for the whole batch, and only when at least one bookmark was removed.
    if (removed)
        Q_EMIT NeedToReloadStruct();
}

void frmCheckLinksDetails::ResetHTTP() {
    clsStore* store = MainStore();
    if (!store || !store->db())
        return;
    const QList<QTreeWidgetItem*> selected = lstLinks->selectedItems();
    for (QTreeWidgetItem* item : selected) {
        cErrors->Guard([&] {
            auto bookmark = store->cDatabaseRead().GetBookmarkWithId(IdOf(item));
            // An id of 0 on the fetched bookmark means none was found for this row, and the row is
            // left unchanged.
            if (bookmark->lngId() == 0)
                return;
            bookmark->setLngHTTPStatus(0);
            item->setText(2, QStringLiteral("Ok"));
            item->setToolTip(2, QString());
            Q_EMIT NodeStatus(item->data(0, kKeyRole).toString(), false);
        });
    }
}

void frmCheckLinksDetails::Eigenschaften() {
    // Like Aufrufen, this acts on the current row only, even when more rows are selected.
    QTreeWidgetItem* item = lstLinks->currentItem();
    if (item && item->data(0, kKeyRole).toString().startsWith(QLatin1String("fi_")))
        Q_EMIT ShowBookmarkProperties(IdOf(item));
}
