/*
 * Shows the folders of a store as a tree in a modal dialog and reports the current item's id and
 * title. The constructor builds the widgets and calls Load, which reads every folder row once,
 * groups the rows by parent and then fills the tree from the root down. OK, a double click or
 * Cancel ends the dialog. Chooser wraps a fresh dialog in a FolderChooser callback that hands back
 * the choice only when a folder with a positive id is current.
 */
#include "search/frmOrdnerwahl.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// One folder row as read by Load; parent picks the list it joins, and trash decides whether it is
// hidden.
struct FolderRow {
    long id;
    QString title;
    long parent;
    bool trash;
};
} // namespace

frmOrdnerwahl::frmOrdnerwahl(clsStore* store, bool blnShowTrash, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOrdnerwahl"));
    setWindowTitle(GetLanguageText(QStringLiteral("Folder")));
    tvwOrdner = new QTreeWidget(this);
    tvwOrdner->setObjectName(QStringLiteral("tvwOrdner"));
    tvwOrdner->setHeaderHidden(true);
    tvwOrdner->setColumnCount(1);
    cmdOK = new QPushButton(GetLanguageText(QStringLiteral("ButtonOK")), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdAbbrechen = new QPushButton(GetLanguageText(QStringLiteral("ButtonCancel")), this);
    cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvwOrdner);
    layout->addLayout(buttons);
    resize(320, 400);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(tvwOrdner, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // A null store falls back to MainStore(); Load itself returns early when there is still no
    // store or no open database, which leaves the tree empty.
    cErrors->Guard([&] { Load(store ? store : MainStore(), blnShowTrash); });
}

void frmOrdnerwahl::Load(clsStore* store, bool blnShowTrash) {
    if (!store || !store->db())
        return;
    // Parent id to that parent's folder rows, in query order until each list is sorted on its
    // turn.
    QHash<long, QList<FolderRow>> children;
    {
        auto rs =
            store->db()->OpenRecordset(QStringLiteral("SELECT Id,Titel,Parent,Trash FROM Favoriten WHERE Ordner<>0"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const FolderRow row{long(rs->Field(0).toLongLong()), rs->Field(1).toString(),
                                long(rs->Field(2).toLongLong()), rs->Field(3).toLongLong() != 0};
            children[row.parent] << row;
        }
    }
    // Walked from the root down, so a parent chain that loops in a damaged store is never shown.
    QList<QPair<long, QTreeWidgetItem*>> pending{{0, nullptr}};
    // Breadth first: take removes a parent's list from the hash, so each list is used once, and
    // rows whose parent is never reached stay out. Rows (5, parent 0) and (7, parent 5) give
    // pending {0}, then (5, its item), so 7 lands under 5.
    while (!pending.isEmpty()) {
        const auto [parentId, parentItem] = pending.takeFirst();
        QList<FolderRow> rows = children.take(parentId);
        std::sort(rows.begin(), rows.end(),
                  [](const FolderRow& a, const FolderRow& b) { return CompareTitles(a.title, b.title) < 0; });
        for (const FolderRow& row : rows) {
            // A hidden trash folder never joins pending, so its whole subtree is left out as well.
            if (row.trash && !blnShowTrash)
                continue;
            auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tvwOrdner);
            item->setText(0, row.title);
            // The id goes in as qlonglong under Qt::UserRole, where lngSelectedId reads it back.
            item->setData(0, Qt::UserRole, qlonglong(row.id));
            pending << qMakePair(row.id, item);
        }
    }
    // Opens the top-level folders so their children show, and makes the first one current so that
    // OK works at once.
    tvwOrdner->expandToDepth(0);
    if (tvwOrdner->topLevelItemCount() > 0)
        tvwOrdner->setCurrentItem(tvwOrdner->topLevelItem(0));
}

long frmOrdnerwahl::lngSelectedId() const {
    const QTreeWidgetItem* item = tvwOrdner->currentItem();
    // 0 when no item is current, which Chooser treats as no choice.
    return item ? long(item->data(0, Qt::UserRole).toLongLong()) : 0;
}

QString frmOrdnerwahl::strSelectedTitle() const {
    const QTreeWidgetItem* item = tvwOrdner->currentItem();
    return item ? item->text(0) : QString();
}

FolderChooser frmOrdnerwahl::Chooser(clsStore* store, bool blnShowTrash) {
    // Captures the store pointer and flag by value; each call builds and loads a new dialog, so
    // the tree reflects the store as it is at that moment.
    return [store, blnShowTrash](QWidget* owner, long& lngId, QString& strTitle) {
        frmOrdnerwahl dlg(store, blnShowTrash, owner);
        // On Cancel or without a positive id, lngId and strTitle keep what the caller passed in.
        if (dlg.exec() != QDialog::Accepted || dlg.lngSelectedId() <= 0)
            return false;
        lngId = dlg.lngSelectedId();
        strTitle = dlg.strSelectedTitle();
        return true;
    };
}
