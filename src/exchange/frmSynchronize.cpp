/*
 * Shows one row per synchronisation rule, fed by the GetRule signal of the dialog's own
 * clsSynchronize, and keeps each rule's id in the first column's user data. The buttons open
 * frmSynchronizeAddRule for a new or existing rule, or delete the current row's rule; the store is
 * changed through m_sync, and the list is changed, where it is at all, only after that call.
 */
#include "exchange/frmSynchronize.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "exchange/frmSynchronizeAddRule.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Gives the text of the three flag columns.
QString yesNo(bool v) {
    return v ? QStringLiteral("Ja") : QStringLiteral("Nein");
}
} // namespace

frmSynchronize::frmSynchronize(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSynchronize"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Synchronisieren"));
    lstRules = new QTreeWidget(this);
    lstRules->setObjectName(QStringLiteral("lstRules"));
    lstRules->setRootIsDecorated(false);
    lstRules->setUniformRowHeights(true);
    lstRules->setAllColumnsShowFocus(true);
    lstRules->setHeaderLabels({QStringLiteral("Synchronisieren mit"), QStringLiteral("Pfad"),
                               QStringLiteral("Zu synchronisieren"), QStringLiteral("Import"), QStringLiteral("Export"),
                               QStringLiteral("Überschreiben")});
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdAddRule = button("cmdAddRule", QStringLiteral("&Neu"));
    cmdEdit = button("cmdEdit", QStringLiteral("&Bearbeiten"));
    cmdRemoveRule = button("cmdRemoveRule", QStringLiteral("&Löschen"));
    cmdSchliessen = button("cmdSchliessen", QStringLiteral("&Schliessen"));
    cmdSchliessen->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAddRule);
    buttons->addWidget(cmdRemoveRule);
    buttons->addWidget(cmdEdit);
    buttons->addStretch();
    buttons->addWidget(cmdSchliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstRules, 1);
    layout->addLayout(buttons);

    // Connected before GetAllRules below, so each rule reported during loading becomes a row; made
    // later, the list would stay empty.
    connect(&m_sync, &clsSynchronize::GetRule, this, &frmSynchronize::OnGetRule);
    connect(cmdAddRule, &QPushButton::clicked, this, &frmSynchronize::AddRule);
    connect(cmdEdit, &QPushButton::clicked, this, &frmSynchronize::EditRule);
    connect(lstRules, &QTreeWidget::itemDoubleClicked, this, &frmSynchronize::EditRule);
    connect(cmdRemoveRule, &QPushButton::clicked, this, &frmSynchronize::RemoveRule);
    connect(cmdSchliessen, &QPushButton::clicked, this, &QDialog::reject);

    resize(660, 300);
    LoadPos(this, 424 * 15, 242 * 15);
    cErrors->Guard([this] { m_sync.GetAllRules(); });
}

void frmSynchronize::SetRow(QTreeWidgetItem* item, const QStringList& texts) {
    // Writes the texts by position into columns 0 onward; columns past the list's size keep their
    // text.
    for (int i = 0; i < texts.size(); ++i)
        item->setText(i, texts.at(i));
}

void frmSynchronize::OnGetRule(long lngId, const QString& strSynchronizeWith, const QString& strPath,
                               const QString& strSynchronizeWhat, bool blnImport, bool blnExport, bool blnOverwrite) {
    auto* item = new QTreeWidgetItem(lstRules);
    SetRow(item,
           {strSynchronizeWith, strPath, strSynchronizeWhat, yesNo(blnImport), yesNo(blnExport), yesNo(blnOverwrite)});
    // The id is kept as qlonglong and read back as long by EditRule and RemoveRule; the visible
    // texts never identify a rule.
    item->setData(0, Qt::UserRole, qlonglong(lngId));
    // Columns are resized after every row, so the widest text so far fits.
    AutosizeColumns(lstRules);
}

void frmSynchronize::AddRule() {
    frmSynchronizeAddRule dialog(this);
    dialog.exec();
    // The dialog's done sets blnCancel for any ending but OK, so closing it otherwise creates
    // nothing. No row is added here; rows come only through OnGetRule.
    if (dialog.blnCancel)
        return;
    cErrors->Guard([&] {
        m_sync.CreateRule(dialog.intSynchronisierenMit, dialog.strPath, dialog.lngSynchronizeWhat, dialog.blnImport,
                          dialog.blnExport, dialog.blnOverwrite);
    });
}

void frmSynchronize::EditRule() {
    QTreeWidgetItem* item = lstRules->currentItem();
    if (!item)
        return;
    // The rule is found by the id in the current row's user data, not by the row's position.
    const long id = long(item->data(0, Qt::UserRole).toLongLong());
    frmSynchronizeAddRule dialog(this);
    dialog.Edit(id);
    if (dialog.blnCancel)
        return;
    // If EditRule throws, SetRow is skipped and the row keeps its old texts.
    cErrors->Guard([&] {
        m_sync.EditRule(id, dialog.intSynchronisierenMit, dialog.strPath, dialog.lngSynchronizeWhat, dialog.blnImport,
                        dialog.blnExport, dialog.blnOverwrite);
        SetRow(item, {clsSynchronize::TitleForSynchronizeWith(dialog.intSynchronisierenMit), dialog.strPath,
                      clsSynchronize::LKHFolderTitle(dialog.lngSynchronizeWhat), yesNo(dialog.blnImport),
                      yesNo(dialog.blnExport), yesNo(dialog.blnOverwrite)});
    });
}

void frmSynchronize::RemoveRule() {
    QTreeWidgetItem* item = lstRules->currentItem();
    if (!item)
        return;
    const long id = long(item->data(0, Qt::UserRole).toLongLong());
    // The row is deleted, which also takes it out of the tree, only when Guard reports success;
    // otherwise it stays.
    if (cErrors->Guard([&] { m_sync.DeleteRule(id); }))
        delete item;
}

void frmSynchronize::done(int result) {
    SavePos(this);
    QDialog::done(result);
}
