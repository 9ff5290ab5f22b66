/*
 * Edits two settings stored in the open database: the folder that receives entries from global
 * shortcuts, and the folder that receives links pasted from the clipboard. BuildTarget builds one
 * identical tab page per setting and fills a Target with its radio buttons, read-only folder box
 * and browse button; the constructor copies these into public members. ShowTarget reads the stored
 * folder id, checks that the record exists, sets the radios and keeps the id in the box's "tag"
 * property. On OK, ChosenFolder reads the id back, returning 0 for the current folder, and both
 * values are written straight to cDatabaseBase. Without an open database, both targets show the
 * current folder and OK stores nothing.
 */
#include "tree/frmDateiEigenschaften.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseRead.h"
#include "store/clsStore.h"
#include "tree/gui/modSelectFolder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Same as the helper in the properties dialog, but takes a QString, so names can be built with
// arg.
template <class W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// Returns null both when no store exists and when the store has no database.
clsStore* OpenStore() {
    clsStore* store = MainStore();
    return store && store->db() ? store : nullptr;
}
} // namespace

frmDateiEigenschaften::frmDateiEigenschaften(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmDateiEigenschaften"));
    setWindowTitle(QStringLiteral("Datei-Eigenschaften"));

    tabProperties = named(new QTabWidget(this), QStringLiteral("tabProperties"));
    fraShortcuts =
        BuildTarget(QStringLiteral("Shortcuts"), QStringLiteral(" Bei globalen Shortcuts einfügen in: "), m_shortcuts);
    fraClipboard = BuildTarget(QStringLiteral("Clipboard"),
                               QStringLiteral("  Links aus der Zwischenablage einfügen in: "), m_clipboard);
    // These members point at the widgets BuildTarget has just put into the two Targets.
    optShortcutsCurrentFolder = m_shortcuts.optCurrent;
    optShortcutsSpecificFolder = m_shortcuts.optSpecific;
    txtShortcutsSpecificFolder = m_shortcuts.txtFolder;
    cmdShortcutsSpecificFolder = m_shortcuts.cmdFolder;
    optClipboardCurrentFolder = m_clipboard.optCurrent;
    optClipboardSpecificFolder = m_clipboard.optSpecific;
    txtClipboardSpecificFolder = m_clipboard.txtFolder;
    cmdClipboardSpecificFolder = m_clipboard.cmdFolder;
    // addTab returns the new index, which is used directly for setTabData. Each page is the group
    // box's parent made in BuildTarget.
    tabProperties->tabBar()->setTabData(
        tabProperties->addTab(fraShortcuts->parentWidget(), QStringLiteral("Globale Shortcuts")),
        QStringLiteral("shortcuts"));
    tabProperties->tabBar()->setTabData(
        tabProperties->addTab(fraClipboard->parentWidget(), QStringLiteral("Zwischenablage")),
        QStringLiteral("clipboard"));

    cmdOK = named(new QPushButton(GetLanguageText(QStringLiteral("ButtonOK")), this), QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdAbbrechen =
        named(new QPushButton(GetLanguageText(QStringLiteral("ButtonCancel")), this), QStringLiteral("cmdAbbrechen"));
    cmdAbbrechen->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabProperties);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmDateiEigenschaften::cmdOK_Click);
    connect(cmdAbbrechen, &QPushButton::clicked, this, &frmDateiEigenschaften::cmdAbbrechen_Click);
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] { StepTab(1); });
    auto* previous = new QShortcut(this);
    previous->setKeys(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    connect(previous, &QShortcut::activated, this, [this] { StepTab(-1); });

    // With no open database, both targets show the current folder.
    if (clsStore* store = OpenStore()) {
        ShowTarget(m_shortcuts, store->cDatabaseBase().lngSaveToShortcuts());
        ShowTarget(m_clipboard, store->cDatabaseBase().lngSaveToClipboard());
    } else {
        ShowTarget(m_shortcuts, 0);
        ShowTarget(m_clipboard, 0);
    }

    adjustSize();
    LoadPos(this, 0, 0, true);
}

frmDateiEigenschaften::~frmDateiEigenschaften() {
    SavePos(this);
}

// The page is parented to tabProperties, so tabProperties must exist before this is called.
QGroupBox* frmDateiEigenschaften::BuildTarget(const QString& strName, const QString& strTitle, Target& target) {
    auto* page = new QWidget(tabProperties);
    auto* frame = named(new QGroupBox(strTitle, page), QStringLiteral("fra") + strName);
    target.optCurrent = named(new QRadioButton(QStringLiteral("Aktuell ausgewählten Ordner"), frame),
                              QStringLiteral("opt%1CurrentFolder").arg(strName));
    target.optSpecific = named(new QRadioButton(QStringLiteral("Bestimmten Ordner:"), frame),
                               QStringLiteral("opt%1SpecificFolder").arg(strName));
    target.txtFolder = named(new QLineEdit(frame), QStringLiteral("txt%1SpecificFolder").arg(strName));
    target.txtFolder->setReadOnly(true);
    target.txtFolder->setMinimumWidth(target.txtFolder->fontMetrics().averageCharWidth() * 32);
    target.cmdFolder =
        named(new QPushButton(QStringLiteral("..."), frame), QStringLiteral("cmd%1SpecificFolder").arg(strName));
    target.cmdFolder->setFixedWidth(32);
    target.cmdFolder->setAutoDefault(false);

    auto* grid = new QGridLayout(frame);
    grid->addWidget(target.optCurrent, 0, 0, 1, 3);
    grid->addWidget(target.optSpecific, 1, 0);
    grid->addWidget(target.txtFolder, 1, 1);
    grid->addWidget(target.cmdFolder, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(frame);
    pageLayout->addStretch();

    // The lambdas capture a copy of the Target, so they hold the widget pointers themselves rather
    // than a reference to the member.
    const Target t = target;
    connect(t.optCurrent, &QRadioButton::toggled, this, [t] { EnableTarget(t); });
    connect(t.cmdFolder, &QPushButton::clicked, this, [t] { SelectFolderInto(t.txtFolder); });
    return frame;
}

void frmDateiEigenschaften::ShowTarget(const Target& target, long lngFolder) {
    std::unique_ptr<clsBookmark> folder;
    // Folder id 0 means the current folder, and no lookup is made.
    if (lngFolder != 0) {
        if (clsStore* store = OpenStore())
            cErrors->Guard([&] { folder = store->cDatabaseRead().GetBookmarkWithId(lngFolder); });
    }
    // A folder deleted since it was chosen falls back to the folder selected at the time.
    if (folder && folder->lngId() != 0) {
        target.optSpecific->setChecked(true);
        target.txtFolder->setText(folder->strTitel());
        // The id is kept on the box as a qlonglong, where ChosenFolder reads it back.
        target.txtFolder->setProperty("tag", qlonglong(folder->lngId()));
    } else {
        target.optCurrent->setChecked(true);
        target.txtFolder->clear();
        target.txtFolder->setProperty("tag", qlonglong(0));
    }
    // Called here as well as from the toggled signal, because setChecked does not emit toggled
    // when the state stays the same.
    EnableTarget(target);
}

void frmDateiEigenschaften::EnableTarget(const Target& target) {
    const bool specific = target.optSpecific->isChecked();
    target.txtFolder->setEnabled(specific);
    target.cmdFolder->setEnabled(specific);
}

// Returns 0 when the current-folder radio is chosen. A specific choice whose tag is 0 also gives
// 0.
long frmDateiEigenschaften::ChosenFolder(const Target& target) {
    if (!target.optSpecific->isChecked())
        return 0;
    return long(target.txtFolder->property("tag").toLongLong());
}

void frmDateiEigenschaften::cmdOK_Click() {
    // Without an open database, OK still closes the dialog but saves nothing.
    if (clsStore* store = OpenStore()) {
        store->cDatabaseBase().setLngSaveToShortcuts(ChosenFolder(m_shortcuts));
        store->cDatabaseBase().setLngSaveToClipboard(ChosenFolder(m_clipboard));
    }
    accept();
}

void frmDateiEigenschaften::cmdAbbrechen_Click() {
    reject();
}

// Same wrap-around as in the properties dialog. For example, with 2 tabs, current 0 and step −1:
// (0 − 1 + 2) % 2 = 1.
void frmDateiEigenschaften::StepTab(int intStep) {
    const int count = tabProperties->count();
    tabProperties->setCurrentIndex((tabProperties->currentIndex() + intStep + count) % count);
}
