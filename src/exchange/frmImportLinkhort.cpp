/*
 * Opens another store file in a tree of its own on the left, shows the open store's tree on the
 * right, and on import hands the source store, the chosen source folder and the chosen target
 * folder to cImport->Linkhort. The file name is loaded whenever it changes: on leaving the text
 * field, after Browse, and at the start of Run. m_strLoaded records the last name tried so the
 * same text is not loaded twice, while m_strRemembered keeps only a name that existed, and only
 * that one is saved in done for the next opening.
 */
#include "exchange/frmImportLinkhort.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "exchange/clsImport.h"
#include "exchange/gui/modExchangeGui.h"
#include "store/clsDbEngine.h"
#include "tree/ctlBaumstruktur.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("inEx");
const QString kForm = QStringLiteral("frmImportLinkhort");
} // namespace

frmImportLinkhort::frmImportLinkhort(QWidget* parent) : QDialog(parent) {
    setObjectName(kForm);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), kForm));

    fraTrenn = new QSplitter(Qt::Horizontal, this);
    fraTrenn->setObjectName(QStringLiteral("fraTrenn"));
    fraTrenn->setChildrenCollapsible(false);
    auto* left = new QWidget(fraTrenn);
    lblImportFrom = new QLabel(GetLanguageText(QStringLiteral("ImportFromFile")), left);
    lblImportFrom->setObjectName(QStringLiteral("lblImportFrom"));
    txtFilename = new QLineEdit(left);
    txtFilename->setObjectName(QStringLiteral("txtFilename"));
    // The filter selects the name on focus and loads a changed name when the field is left.
    txtFilename->installEventFilter(this);
    lblImportFrom->setBuddy(txtFilename);
    cmdDurchsuchen = new QPushButton(QStringLiteral("..."), left);
    cmdDurchsuchen->setObjectName(QStringLiteral("cmdDurchsuchen"));
    cmdDurchsuchen->setAutoDefault(false);
    cmdDurchsuchen->setFixedWidth(cmdDurchsuchen->sizeHint().height() + 8);
    ctlBaumstrukturImport = new ctlBaumstruktur(left);
    ctlBaumstrukturImport->setObjectName(QStringLiteral("ctlBaumstrukturImport"));
    ctlBaumstrukturImport->setShowOnlyFolders(true);
    ctlBaumstrukturImport->setUseGlobalDB(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(txtFilename, 1);
    fileRow->addWidget(cmdDurchsuchen);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(lblImportFrom);
    leftLayout->addLayout(fileRow);
    leftLayout->addWidget(ctlBaumstrukturImport, 1);

    auto* right = new QWidget(fraTrenn);
    lblImportTo = new QLabel(GetLanguageText(QStringLiteral("ImportTo")), right);
    lblImportTo->setObjectName(QStringLiteral("lblImportTo"));
    ctlBaumstrukturCurrent = new ctlBaumstruktur(right);
    ctlBaumstrukturCurrent->setObjectName(QStringLiteral("ctlBaumstrukturCurrent"));
    lblImportTo->setBuddy(ctlBaumstrukturCurrent);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(lblImportTo);
    // Empty space as tall as the file row plus the left layout's spacing, so both trees start at
    // the same height.
    rightLayout->addSpacing(txtFilename->sizeHint().height() + leftLayout->spacing());
    rightLayout->addWidget(ctlBaumstrukturCurrent, 1);
    fraTrenn->setStretchFactor(0, 1);
    fraTrenn->setStretchFactor(1, 1);

    cmdSchliessen = new QPushButton(GetLanguageText(QStringLiteral("ButtonClose")), this);
    cmdSchliessen->setObjectName(QStringLiteral("cmdSchliessen"));
    cmdSchliessen->setAutoDefault(false);
    cmdImport = new QPushButton(GetLanguageText(QStringLiteral("ButtonImport")), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdImport->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSchliessen);
    buttons->addWidget(cmdImport);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraTrenn, 1);
    layout->addLayout(buttons);

    connect(cmdDurchsuchen, &QPushButton::clicked, this, &frmImportLinkhort::Browse);
    connect(cmdImport, &QPushButton::clicked, this, &frmImportLinkhort::Run);
    connect(cmdSchliessen, &QPushButton::clicked, this, &QDialog::reject);

    resize(560, 420);
    LoadPos(this, 346 * 15, 382 * 15);
    fraTrenn->setSizes({width() / 2, width() / 2});
    const QString remembered = GetSetting(kSection, QStringLiteral("lkhIn"));
    // A remembered file is shown only if it still exists; otherwise the field stays empty and the
    // left tree is not loaded.
    if (!remembered.isEmpty() && FileExists(remembered)) {
        txtFilename->setText(remembered);
        LoadFile(remembered);
    }
    // Only the open store's tree concerns the main window when it changes.
    PrepareStoreTree(ctlBaumstrukturCurrent);
    RunOnEnter(ctlBaumstrukturCurrent, cmdImport);
    RunOnEnter(ctlBaumstrukturImport, cmdImport);
}

void frmImportLinkhort::LoadFile(const QString& strFilename) {
    // Set before the existence check, so a missing name also counts as loaded and leaving the
    // field again with the same text does not retry it.
    m_strLoaded = strFilename;
    if (!FileExists(strFilename)) {
        ctlBaumstrukturImport->Clear();
        // Clearing it keeps a missing file from being saved as the next start file.
        m_strRemembered.clear();
        return;
    }
    m_strRemembered = strFilename;
    ctlBaumstrukturImport->setStrFilename(strFilename);
    // The session reports a wrong password or an unreadable file itself; anything else the
    // engine throws shows with its number.
    try {
        // Only DbError is caught here; any other exception passes on to the caller.
        ctlBaumstrukturImport->Core().LoadTree();
    } catch (const DbError& e) {
        cErrors->ErrorMsg(GetLanguageText(QStringLiteral("WithNumber"), QStringLiteral("cErrors"), e.number()));
    }
}

bool frmImportLinkhort::eventFilter(QObject* watched, QEvent* event) {
    // Only txtFilename is handled: focus-in selects its text, and focus-out reloads only when the
    // text differs from m_strLoaded, so leaving "a.lkh" untouched right after loading it does
    // nothing.
    if (watched == txtFilename) {
        if (event->type() == QEvent::FocusIn)
            SelectAllText(txtFilename);
        else if (event->type() == QEvent::FocusOut && txtFilename->text() != m_strLoaded)
            LoadFile(txtFilename->text());
    }
    // Returns the base result, so the events still reach the field.
    return QDialog::eventFilter(watched, event);
}

void frmImportLinkhort::Browse() {
    FileDialogRequest request;
    request.strCaption = windowTitle();
    request.strFilter = GetLanguageText(QStringLiteral("FilterLKH"));
    request.strStartFolder = cSettings->strPathStandard();
    const QString chosen = ShowFileDialog(this, request);
    // An empty result leaves the field and the tree as they were.
    if (chosen.isEmpty())
        return;
    txtFilename->setText(chosen);
    // Choosing the file already loaded skips a second load.
    if (chosen != m_strLoaded)
        LoadFile(chosen);
}

void frmImportLinkhort::Run() {
    clsSanduhr hourglass;
    // A name typed but not yet left counts as chosen.
    if (txtFilename->text() != m_strLoaded)
        LoadFile(txtFilename->text());
    // A missing file or a failed load leaves the source tree without store or database; Run then
    // ends without a message of its own, since LoadFile has already reported any engine error.
    if (!ctlBaumstrukturImport->Store() || !ctlBaumstrukturImport->db())
        return;
    const long from = ctlBaumstrukturImport->SelectedFolder(false);
    // The source is checked before the target, so with neither chosen only the source message
    // appears.
    if (from == 0) {
        cErrors->ErrorMsg(QStringLiteral("Bitte geben Sie an, welcher Ordner importiert werden soll."));
        ctlBaumstrukturImport->setFocus();
        return;
    }
    const long to = ctlBaumstrukturCurrent->SelectedFolder(false);
    if (to == 0) {
        cErrors->ErrorMsg(QStringLiteral("Bitte geben Sie an, in welchen Ordner importiert werden soll."));
        ctlBaumstrukturCurrent->setFocus();
        return;
    }
    bool ok = false;
    // ok stays false when the import throws, so FinishExchange runs only after a true result.
    cErrors->Guard([&] { ok = cImport->Linkhort(ctlBaumstrukturImport->Store(), from, to); });
    if (ok)
        FinishExchange(this, true, ctlBaumstrukturCurrent);
}

void frmImportLinkhort::done(int result) {
    SavePos(this);
    // Saves m_strRemembered, not the field text, so a name typed for a missing file is not
    // remembered.
    SaveSetting(kSection, QStringLiteral("lkhIn"), m_strRemembered);
    QDialog::done(result);
}
