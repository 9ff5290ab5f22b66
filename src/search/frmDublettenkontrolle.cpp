/*
 * A dialog that runs a duplicate check over the store through clsDublettenkontrolle and shows the
 * result as one flat list of top-level rows: per found set a bold group row with the URL, its
 * member rows, and an empty spacer row between sets. A row's kind rests only on the key kept in
 * its first column (prefix "section", prefix "du_" or empty) and on the order of the rows, never
 * on tree nesting. The check's signals fill the list while it runs; deleting, opening, go-to and
 * properties work on member rows and report to the rest of the program through signals, and TidyUp
 * afterwards drops groups left without members and doubled spacers. The check kind, loose
 * comparison and the move switch are read in the constructor and written back by done or the
 * destructor.
 */
#include "search/frmDublettenkontrolle.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "search/clsDublettenkontrolle.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseRead.h"
#include "store/clsStore.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The settings section that holds all three stored switches of this dialog.
const QString kSection = QStringLiteral("dubletten");
// The row key lives under this role in column 0; RowKey reads it back.
constexpr int kRoleKey = Qt::UserRole;

// Group rows carry "section_" plus the entry id, so the prefix alone marks them.
bool isGroup(const QTreeWidgetItem* item) {
    return item && frmDublettenkontrolle::RowKey(item).startsWith(QLatin1String("section"));
}
bool isMember(const QTreeWidgetItem* item) {
    return item && frmDublettenkontrolle::RowKey(item).startsWith(QLatin1String("du_"));
}
// Spacers get an explicit empty key, so any row without a key also counts as a spacer.
bool isSpacer(const QTreeWidgetItem* item) {
    return item && frmDublettenkontrolle::RowKey(item).isEmpty();
}
// Skips the three characters of "du_": "du_42" gives 42. Non-members and null give 0, which every
// caller treats as no entry.
long memberId(const QTreeWidgetItem* item) {
    return isMember(item) ? frmDublettenkontrolle::RowKey(item).mid(3).toLong() : 0;
}
} // namespace

frmDublettenkontrolle::frmDublettenkontrolle(clsStore* store, QWidget* parent) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("frmDublettenkontrolle"));
    setSizeGripEnabled(true);
    // The check shares this dialog's store pointer, null included, and is parented to the dialog
    // so it goes with it.
    m_check = new clsDublettenkontrolle(store, this);
    // Called only when it holds a callable; cmdMoveToFolder_Click checks that first.
    m_folderChooser = frmOrdnerwahl::Chooser(store, true);

    fraEinstellungen = new QGroupBox(this);
    fraEinstellungen->setObjectName(QStringLiteral("fraEinstellungen"));
    optVerglExakt = new QRadioButton(fraEinstellungen);
    optVerglExakt->setObjectName(QStringLiteral("optVerglExakt"));
    optVerglOrdner = new QRadioButton(fraEinstellungen);
    optVerglOrdner->setObjectName(QStringLiteral("optVerglOrdner"));
    optVerglAehnlich = new QRadioButton(fraEinstellungen);
    optVerglAehnlich->setObjectName(QStringLiteral("optVerglAehnlich"));
    chkVerglLocker = new QCheckBox(fraEinstellungen);
    chkVerglLocker->setObjectName(QStringLiteral("chkVerglLocker"));
    chkMoveToFolder = new QCheckBox(fraEinstellungen);
    chkMoveToFolder->setObjectName(QStringLiteral("chkMoveToFolder"));
    txtMoveToFolder = new QLineEdit(fraEinstellungen);
    txtMoveToFolder->setObjectName(QStringLiteral("txtMoveToFolder"));
    // The target is set only through the chooser, so the text always matches m_lngMoveToFolder.
    txtMoveToFolder->setReadOnly(true);
    txtMoveToFolder->setMinimumWidth(160);
    cmdMoveToFolder = new QPushButton(QStringLiteral("..."), fraEinstellungen);
    cmdMoveToFolder->setObjectName(QStringLiteral("cmdMoveToFolder"));
    cmdMoveToFolder->setAutoDefault(false);
    cmdMoveToFolder->setFixedWidth(cmdMoveToFolder->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(optVerglExakt);
    kinds->addWidget(optVerglOrdner);
    kinds->addWidget(optVerglAehnlich);
    kinds->addStretch();
    auto* looseRow = new QHBoxLayout;
    // Indents the loose option under the radio buttons, since it only applies to similar
    // addresses.
    looseRow->addSpacing(20);
    looseRow->addWidget(chkVerglLocker);
    looseRow->addStretch();
    auto* moveRow = new QHBoxLayout;
    moveRow->addWidget(chkMoveToFolder);
    moveRow->addWidget(txtMoveToFolder, 1);
    moveRow->addWidget(cmdMoveToFolder);
    auto* settings = new QVBoxLayout(fraEinstellungen);
    settings->addLayout(kinds);
    settings->addLayout(looseRow);
    settings->addLayout(moveRow);

    cmdPrüfen = new QPushButton(this);
    cmdPrüfen->setObjectName(QStringLiteral("cmdPrüfen"));
    cmdPrüfen->setDefault(true);
    lstDubletten = new QTreeWidget(this);
    lstDubletten->setObjectName(QStringLiteral("lstDubletten"));
    lstDubletten->setColumnCount(3);
    // All rows are top-level; which members belong to a group follows purely from row order, and
    // the list is never sorted.
    lstDubletten->setRootIsDecorated(false);
    lstDubletten->setUniformRowHeights(true);
    lstDubletten->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstDubletten->setAllColumnsShowFocus(true);
    lstDubletten->header()->setSectionsClickable(false);
    // The list receives key presses and the keyboard context menu, its viewport the mouse context
    // menu, so both are filtered.
    lstDubletten->installEventFilter(this);
    lstDubletten->viewport()->installEventFilter(this);
    cmdDeleteSelected = new QPushButton(this);
    cmdDeleteSelected->setObjectName(QStringLiteral("cmdDeleteSelected"));
    cmdDeleteSelected->setAutoDefault(false);
    cmdSchliessen = new QPushButton(this);
    cmdSchliessen->setObjectName(QStringLiteral("cmdSchliessen"));
    cmdSchliessen->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(fraEinstellungen);
    top->addStretch();
    auto* topButtons = new QVBoxLayout;
    topButtons->addWidget(cmdPrüfen);
    topButtons->addStretch();
    top->addLayout(topButtons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cmdDeleteSelected);
    bottom->addStretch();
    bottom->addWidget(cmdSchliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lstDubletten, 1);
    layout->addLayout(bottom);

    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuPAufrufen = new QAction(this);
    mnuPAufrufen->setObjectName(QStringLiteral("mnuPAufrufen"));
    mnuPGeheZu = new QAction(this);
    mnuPGeheZu->setObjectName(QStringLiteral("mnuPGeheZu"));
    mnuPLöschen = new QAction(this);
    mnuPLöschen->setObjectName(QStringLiteral("mnuPLöschen"));
    mnuPEigenschaften = new QAction(this);
    mnuPEigenschaften->setObjectName(QStringLiteral("mnuPEigenschaften"));

    connect(cmdPrüfen, &QPushButton::clicked, this, &frmDublettenkontrolle::cmdPrüfen_Click);
    connect(cmdDeleteSelected, &QPushButton::clicked, this, &frmDublettenkontrolle::cmdDeleteSelected_Click);
    connect(cmdSchliessen, &QPushButton::clicked, this, &QDialog::close);
    connect(cmdMoveToFolder, &QPushButton::clicked, this, &frmDublettenkontrolle::cmdMoveToFolder_Click);
    // toggled only fires on a change, so the enabling is also done by hand after the settings are
    // loaded below.
    connect(chkMoveToFolder, &QCheckBox::toggled, this, [this](bool on) {
        txtMoveToFolder->setEnabled(on);
        cmdMoveToFolder->setEnabled(on);
    });
    connect(optVerglAehnlich, &QRadioButton::toggled, chkVerglLocker, &QCheckBox::setEnabled);
    // itemChanged also fires for check states set by ItemChanged itself; m_propagating stops that
    // echo.
    connect(lstDubletten, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { ItemChanged(item); });
    connect(lstDubletten, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    connect(mnuPAufrufen, &QAction::triggered, this, &frmDublettenkontrolle::OpenSelected);
    connect(mnuPGeheZu, &QAction::triggered, this, &frmDublettenkontrolle::GoToSelected);
    connect(mnuPLöschen, &QAction::triggered, this, &frmDublettenkontrolle::DeleteSelected);
    connect(mnuPEigenschaften, &QAction::triggered, this, &frmDublettenkontrolle::PropertiesOfSelected);
    // Section adds a group row with its first member, Dublette one more member below the last row,
    // so the list fills while the check runs.
    connect(m_check, &clsDublettenkontrolle::Section, this, &frmDublettenkontrolle::AddSection);
    connect(m_check, &clsDublettenkontrolle::Dublette, this, &frmDublettenkontrolle::AddMember);

    // InitLanguage also resets the move target to none; that folder is not stored, so every new
    // window asks for it again.
    InitLanguage();
    // Stored as 1 exact, 2 folders, 3 similar; any other value falls back to exact.
    const long check = GetSettingLong(kSection, QStringLiteral("check"), 1);
    (check == 2 ? optVerglOrdner : check == 3 ? optVerglAehnlich : optVerglExakt)->setChecked(true);
    chkVerglLocker->setChecked(GetSettingLong(kSection, QStringLiteral("similarloose"), 0) == 1);
    chkVerglLocker->setEnabled(optVerglAehnlich->isChecked());
    chkMoveToFolder->setChecked(GetSettingLong(kSection, QStringLiteral("movedubl"), 0) == 1);
    txtMoveToFolder->setEnabled(chkMoveToFolder->isChecked());
    cmdMoveToFolder->setEnabled(chkMoveToFolder->isChecked());
    // Never so narrow that a caption is cut; a window opened for the first time shows its
    // settings and the list at ease.
    resize(sizeHint());
    // The two numbers are LoadPos's defaults for a first opening; the width default grows with the
    // settings frame's preferred width.
    LoadPos(this, fraEinstellungen->sizeHint().width() * 15 + 240, 3885);
    // A restored size may not shrink below the layout's minimum, so no caption is cut.
    setMinimumSize(minimumSize().expandedTo(QDialog::layout()->minimumSize()));
}

frmDublettenkontrolle::~frmDublettenkontrolle() {
    // The list outlives this part of the window; its events must not reach it any more.
    lstDubletten->removeEventFilter(this);
    lstDubletten->viewport()->removeEventFilter(this);
    // After done the window is hidden and m_hiddenForGoTo is cleared, so settings are not saved a
    // second time here; a window hidden for go-to still saves.
    if (isVisible() || m_hiddenForGoTo)
        SaveSettings();
}

void frmDublettenkontrolle::SaveSettings() {
    // The reverse of the mapping read in the constructor.
    SaveSettingLong(kSection, QStringLiteral("check"),
                    optVerglAehnlich->isChecked() ? 3
                    : optVerglOrdner->isChecked() ? 2
                                                  : 1);
    SaveSettingLong(kSection, QStringLiteral("similarloose"), chkVerglLocker->isChecked() ? 1 : 0);
    SaveSettingLong(kSection, QStringLiteral("movedubl"), chkMoveToFolder->isChecked() ? 1 : 0);
    SavePos(this);
}

// Closing by button or title bar also arrives here through QDialog's reject.
void frmDublettenkontrolle::done(int r) {
    // Cleared so the destructor does not save once more.
    m_hiddenForGoTo = false;
    SaveSettings();
    QDialog::done(r);
}

QSize frmDublettenkontrolle::sizeHint() const {
    // Never smaller than 720 by 460, but larger if the layout needs it.
    return QSize(720, 460).expandedTo(QDialog::sizeHint());
}

clsStore* frmDublettenkontrolle::store() const {
    // A null store means the main store, looked up anew on every call.
    return m_store ? m_store : MainStore();
}

QString frmDublettenkontrolle::RowKey(const QTreeWidgetItem* item) {
    return item ? item->data(0, kRoleKey).toString() : QString();
}

// Mixes translated texts with fixed German captions.
void frmDublettenkontrolle::InitLanguage() {
    const QString sec = QStringLiteral("frmDublettenkontrolle");
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), sec));
    fraEinstellungen->setTitle(GetLanguageText(QStringLiteral("CompareType"), sec));
    optVerglExakt->setText(GetLanguageText(QStringLiteral("Exact"), sec));
    optVerglOrdner->setText(GetLanguageText(QStringLiteral("Folders"), sec));
    optVerglAehnlich->setText(QStringLiteral("Ähnliche Adressen"));
    chkVerglLocker->setText(QStringLiteral("http/https und „www.“ gleich behandeln"));
    chkMoveToFolder->setText(QStringLiteral("Alle Dubletten verschieben"));
    cmdPrüfen->setText(GetLanguageText(QStringLiteral("ButtonCheck"), sec));
    lstDubletten->setHeaderLabels({GetLanguageText(QStringLiteral("URLNA")), GetLanguageText(QStringLiteral("TitleNA")),
                                   GetLanguageText(QStringLiteral("Folder"))});
    cmdDeleteSelected->setText(QStringLiteral("&Markierte löschen"));
    cmdSchliessen->setText(GetLanguageText(QStringLiteral("ButtonClose")));
    mnuPAufrufen->setText(GetLanguageText(QStringLiteral("OpenBookmark"), QStringLiteral("ctlBaumstruktur")));
    mnuPGeheZu->setText(GetLanguageText(QStringLiteral("GoTo")));
    mnuPLöschen->setText(GetLanguageText(QStringLiteral("Delete"), QStringLiteral("ctlBaumstruktur")));
    mnuPEigenschaften->setText(QStringLiteral("Eigenschaften"));
    SetMoveToFolder(0, QString());
}

void frmDublettenkontrolle::SetMoveToFolder(long lngId, const QString& strTitle) {
    // Any id of 0 or less means no target: -5 becomes 0 and the field shows the "all bookmarks"
    // text.
    m_lngMoveToFolder = lngId > 0 ? lngId : 0;
    txtMoveToFolder->setText(
        m_lngMoveToFolder > 0 ? strTitle : GetLanguageText(QStringLiteral("AllBookmarks"), QStringLiteral("frmFind")));
}

void frmDublettenkontrolle::cmdMoveToFolder_Click() {
    long id = 0;
    QString title;
    // On cancel the chooser returns false and the current target stays.
    if (m_folderChooser && m_folderChooser(this, id, title))
        SetMoveToFolder(id, title);
}

void frmDublettenkontrolle::cmdPrüfen_Click() {
    const bool move = chkMoveToFolder->isChecked();
    // Moving without a chosen folder stops before the list is cleared.
    if (move && m_lngMoveToFolder <= 0) {
        cErrors->ErrorMsg(
            QStringLiteral("Wählen Sie bitte einen Ordner, in welchen die Dubletten verschoben werden sollen."));
        return;
    }
    clsSanduhr hourglass;
    // The check's signals only append, so old results must go first.
    lstDubletten->clear();
    const long target = move ? m_lngMoveToFolder : 0;
    cErrors->Guard([&] {
        if (optVerglAehnlich->isChecked())
            m_check->CheckSimilar(target, chkVerglLocker->isChecked());
        else if (optVerglOrdner->isChecked())
            m_check->CheckNurOrdner(target);
        else
            m_check->CheckExact(target);
    });
    // Emitted whenever moving was asked for, however the check ended.
    if (move)
        Q_EMIT NeedToReloadStruct();
    // Columns are fitted once, after every row is in.
    AutosizeColumns(lstDubletten);
}

void frmDublettenkontrolle::AddSection(long lngId, const QString& strTitel, const QString& strURL) {
    // Every group but the first gets a spacer before it; the spacer is only enabled, so it can be
    // neither selected nor checked.
    if (lstDubletten->topLevelItemCount() > 0) {
        auto* spacer = new QTreeWidgetItem(lstDubletten);
        spacer->setFlags(Qt::ItemIsEnabled);
        spacer->setData(0, kRoleKey, QString());
    }
    auto* group = new QTreeWidgetItem(lstDubletten, QStringList{strURL});
    group->setData(0, kRoleKey, QStringLiteral("section_") + QString::number(lngId));
    // The group's box works only as a switch for its members; see ItemChanged.
    group->setFlags(group->flags() | Qt::ItemIsUserCheckable);
    group->setCheckState(0, Qt::Unchecked);
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    // The group's own entry becomes its first member row, with the same id under the "du_" key.
    AddMember(lngId, strTitel);
}

void frmDublettenkontrolle::AddMember(long lngId, const QString& strTitel) {
    QString position;
    clsStore* s = store();
    // Without an open database the folder column stays empty.
    if (s && s->db())
        position = s->cDatabaseRead().GetOrdnerStruktur(lngId);
    // Column 0 stays empty; the URL shows only on the group row. The row goes to the end, so it
    // belongs to the last group added.
    auto* member = new QTreeWidgetItem(lstDubletten, QStringList{QString(), strTitel, position});
    member->setData(0, kRoleKey, QStringLiteral("du_") + QString::number(lngId));
    member->setFlags(member->flags() | Qt::ItemIsUserCheckable);
    member->setCheckState(0, Qt::Unchecked);
}

void frmDublettenkontrolle::ItemChanged(QTreeWidgetItem* item) {
    // Member boxes never change their group's box; only a group passes its state down.
    if (m_propagating || !isGroup(item))
        return;
    // A group's box sets the boxes of its members.
    m_propagating = true;
    const Qt::CheckState state = item->checkState(0);
    // Walks the rows after the group up to the next group, spacer or end: a group at 3 with
    // members at 4 and 5 and a spacer at 6 sets rows 4 and 5.
    for (int i = lstDubletten->indexOfTopLevelItem(item) + 1; i < lstDubletten->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lstDubletten->topLevelItem(i);
        if (isGroup(row) || isSpacer(row))
            break;
        row->setCheckState(0, state);
    }
    m_propagating = false;
}

void frmDublettenkontrolle::DeleteRows(const QList<QTreeWidgetItem*>& rows) {
    clsStore* s = store();
    // Nothing at all happens without a database or rows; otherwise the structure reload below is
    // emitted even if nothing was deleted.
    if (!s || !s->db() || rows.isEmpty())
        return;
    cErrors->Guard([&] {
        for (QTreeWidgetItem* row : rows) {
            const long id = memberId(row);
            if (id <= 0)
                continue;
            // The entry is read again, so ids no longer found (id 0) or entries not allowed to go
            // are skipped and their rows stay.
            const auto entry = s->cDatabaseRead().GetBookmarkWithId(id);
            if (entry->lngId() == 0 || !entry->blnCanDelete())
                continue;
            // A result of 0 or more counts as deleted; only then does the row leave the list.
            if (s->cDatabaseData().DeleteEntry(id, false, false) >= 0)
                RemoveRowByKey(RowKey(row));
        }
    });
    Q_EMIT NeedToReloadStruct();
}

void frmDublettenkontrolle::RemoveRowByKey(const QString& strKey) {
    // Runs backwards so taking a row does not shift rows still to be visited; every row with the
    // key goes.
    for (int i = lstDubletten->topLevelItemCount() - 1; i >= 0; --i)
        if (RowKey(lstDubletten->topLevelItem(i)) == strKey)
            delete lstDubletten->takeTopLevelItem(i);
}

void frmDublettenkontrolle::cmdDeleteSelected_Click() {
    if (lstDubletten->topLevelItemCount() == 0)
        return;
    QList<QTreeWidgetItem*> checked;
    for (int i = 0; i < lstDubletten->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lstDubletten->topLevelItem(i);
        // Only ticked member rows count; a ticked group acts only through the members it ticked.
        if (isMember(row) && row->checkState(0) == Qt::Checked)
            checked << row;
    }
    DeleteRows(checked);
    TidyUp();
}

void frmDublettenkontrolle::TidyUp() {
    const auto at = [this](int i) { return lstDubletten->topLevelItem(i); };
    const auto remove = [this](int i) { delete lstDubletten->takeTopLevelItem(i); };
    // A group row followed by a spacer or another group has lost all its members.
    int i = 1;
    while (i < lstDubletten->topLevelItemCount()) {
        // Example [G1, M, S, G2, S, G3, M] after G2's members went: at i 4 the spacer follows G2,
        // so G2 goes; then the two spacers meet and one goes, leaving [G1, M, S, G3, M].
        if ((isSpacer(at(i)) || isGroup(at(i))) && isGroup(at(i - 1))) {
            remove(i - 1);
            // The row now before this one has to be looked at again.
            i = std::max(1, i - 1);
        } else if (isSpacer(at(i)) && isSpacer(at(i - 1))) {
            // The spacers around a group that went are two in a row now.
            remove(i);
        } else {
            ++i;
        }
        cErrors->prompts().processEvents();
    }
    // A last group whose members all went has no spacer or group after it, so the loop above
    // misses it.
    int last = lstDubletten->topLevelItemCount() - 1;
    if (last >= 0 && isGroup(at(last)))
        remove(last);
    last = lstDubletten->topLevelItemCount() - 1;
    if (last >= 0 && isSpacer(at(last)))
        remove(last);
    // Removing the first group of [G1, S, G2, M] leaves a leading spacer.
    if (lstDubletten->topLevelItemCount() > 0 && isSpacer(at(0)))
        remove(0);
}

QTreeWidgetItem* frmDublettenkontrolle::ActiveMemberRow() const {
    // The current row wins when it is a selected member; otherwise the first member in
    // selectedItems' order; null when none, which gives id 0 and no action.
    QTreeWidgetItem* current = lstDubletten->currentItem();
    if (isMember(current) && current->isSelected())
        return current;
    for (QTreeWidgetItem* row : lstDubletten->selectedItems())
        if (isMember(row))
            return row;
    return nullptr;
}

void frmDublettenkontrolle::OpenSelected() {
    if (const long id = memberId(ActiveMemberRow()); id > 0)
        Q_EMIT OpenBookmark(id);
}

void frmDublettenkontrolle::GoToSelected() {
    const long id = memberId(ActiveMemberRow());
    if (id <= 0)
        return;
    // Hidden, not closed: the window keeps its settings and groups and comes back as it was.
    m_hiddenForGoTo = true;
    hide();
    // Lets the window disappear before the program moves to the entry.
    cErrors->prompts().processEvents();
    Q_EMIT GoToEntry(id);
}

void frmDublettenkontrolle::PropertiesOfSelected() {
    if (const long id = memberId(ActiveMemberRow()); id > 0)
        Q_EMIT ShowProperties(id);
}

void frmDublettenkontrolle::DeleteSelected() {
    QList<QTreeWidgetItem*> rows;
    // Acts on selected members, unlike the button, which uses the ticked boxes; selected groups
    // are ignored.
    for (int i = 0; i < lstDubletten->topLevelItemCount(); ++i)
        if (isMember(lstDubletten->topLevelItem(i)) && lstDubletten->topLevelItem(i)->isSelected())
            rows << lstDubletten->topLevelItem(i);
    if (rows.isEmpty())
        return;
    DeleteRows(rows);
    TidyUp();
}

QMenu* frmDublettenkontrolle::PreparePopup(const QPoint& pos) {
    QTreeWidgetItem* item = lstDubletten->itemAt(pos);
    if (!isMember(item))
        return nullptr;
    // Clicking outside the selection selects just that row; clicking inside keeps a multiple
    // selection, on which the delete action then acts.
    if (!item->isSelected()) {
        lstDubletten->clearSelection();
        item->setSelected(true);
    }
    // Makes the clicked row current without touching the selection, so ActiveMemberRow returns it.
    lstDubletten->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    clsStore* s = store();
    if (!s || !s->db())
        return nullptr;
    std::unique_ptr<clsBookmark> entry;
    // No menu when reading fails or the entry is not found (id 0); the selection change above
    // stays.
    if (!cErrors->Guard([&] { entry = s->cDatabaseRead().GetBookmarkWithId(memberId(item)); }) || entry->lngId() == 0)
        return nullptr;
    // The one menu is rebuilt each time; delete appears only for entries allowed to go.
    mnuPopup->clear();
    mnuPopup->addAction(mnuPAufrufen);
    mnuPopup->setDefaultAction(mnuPAufrufen);
    mnuPopup->addAction(mnuPGeheZu);
    if (entry->blnCanDelete()) {
        mnuPopup->addSeparator();
        mnuPopup->addAction(mnuPLöschen);
    }
    mnuPopup->addSeparator();
    mnuPopup->addAction(mnuPEigenschaften);
    return mnuPopup;
}

bool frmDublettenkontrolle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstDubletten) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag is dropped so Enter on the keypad counts like Return.
            const auto mods = key->modifiers() & ~Qt::KeypadModifier;
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && mods == Qt::NoModifier) {
                OpenSelected();
                return true;
            }
            // Alt+Enter opens the properties instead of the entry.
            if (enter && mods == Qt::AltModifier) {
                PropertiesOfSelected();
                return true;
            }
            if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
                DeleteSelected();
                return true;
            }
        }
        // The keyboard menu key opens at the centre of the current row; the event is used up even
        // when no menu shows.
        if (event->type() == QEvent::ContextMenu) {
            QTreeWidgetItem* current = lstDubletten->currentItem();
            if (current) {
                const QPoint pos = lstDubletten->visualItemRect(current).center();
                if (QMenu* menu = PreparePopup(pos))
                    menu->exec(lstDubletten->viewport()->mapToGlobal(pos));
            }
            return true;
        }
    }
    // A mouse click opens the menu at the pointer; returning true keeps the list's own handling
    // out.
    if (watched == lstDubletten->viewport() && event->type() == QEvent::ContextMenu) {
        const QPoint pos = static_cast<QContextMenuEvent*>(event)->pos();
        if (QMenu* menu = PreparePopup(pos))
            menu->exec(lstDubletten->viewport()->mapToGlobal(pos));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
