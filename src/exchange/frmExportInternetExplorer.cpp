/*
 * Shows a dialog that exports a store folder, chosen in an embedded ctlBaumstruktur, into a
 * file-system folder chosen in the Dir1 view, with an option to overwrite existing links. The
 * constructor builds a two-pane splitter, restores the saved window position, target folder and
 * overwrite choice, and wires the buttons and the Dir1 context menu. NewFolder creates a folder
 * below the current target and selects it. Run checks that a store folder is chosen, then calls
 * cExport->InternetExplorer through cErrors->Guard. done stores the position, target folder and
 * overwrite flag on every way out, because reject and accept both end in done.
 */
#include "exchange/frmExportInternetExplorer.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "exchange/clsExport.h"
#include "exchange/gui/modExchangeGui.h"
#include "tree/ctlBaumstruktur.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("inEx");
const QString kForm = QStringLiteral("frmExportInternetExplorer");
} // namespace

frmExportInternetExplorer::frmExportInternetExplorer(QWidget* parent) : QDialog(parent) {
    setObjectName(kForm);
    // With CustomizeWindowHint, only the title-bar hints named here are shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), kForm));

    fraTrenn = new QSplitter(Qt::Horizontal, this);
    fraTrenn->setObjectName(QStringLiteral("fraTrenn"));
    fraTrenn->setChildrenCollapsible(false);
    auto* left = new QWidget(fraTrenn);
    lblExportWhat = new QLabel(GetLanguageText(QStringLiteral("ExportWhatDirectory")), left);
    lblExportWhat->setObjectName(QStringLiteral("lblExportWhat"));
    ctlBaumstruktur = new ::ctlBaumstruktur(left);
    ctlBaumstruktur->setObjectName(QStringLiteral("ctlBaumstruktur"));
    lblExportWhat->setBuddy(ctlBaumstruktur);
    chkOverwrite = new QCheckBox(QStringLiteral("Vorhandene Links &überschreiben"), left);
    chkOverwrite->setObjectName(QStringLiteral("chkOverwrite"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(lblExportWhat);
    leftLayout->addWidget(ctlBaumstruktur, 1);
    leftLayout->addWidget(chkOverwrite);

    auto* right = new QWidget(fraTrenn);
    lblExportTo = new QLabel(GetLanguageText(QStringLiteral("ExportToFolder"), kForm), right);
    lblExportTo->setObjectName(QStringLiteral("lblExportTo"));
    Dir1 = MakeFolderView(right, QStringLiteral("Dir1"));
    Dir1->setContextMenuPolicy(Qt::CustomContextMenu);
    lblExportTo->setBuddy(Dir1);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(lblExportTo);
    rightLayout->addWidget(Dir1, 1);
    fraTrenn->setStretchFactor(0, 1);
    fraTrenn->setStretchFactor(1, 1);

    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuPNeuerOrdner = mnuPopup->addAction(GetLanguageText(QStringLiteral("CreateFolder"), kForm));
    mnuPNeuerOrdner->setObjectName(QStringLiteral("mnuPNeuerOrdner"));

    cmdSchliessen = new QPushButton(GetLanguageText(QStringLiteral("ButtonClose")), this);
    cmdSchliessen->setObjectName(QStringLiteral("cmdSchliessen"));
    // Without this, the Close button would become the default while it has focus, and Enter would
    // close the dialog instead of exporting.
    cmdSchliessen->setAutoDefault(false);
    cmdExport = new QPushButton(GetLanguageText(QStringLiteral("ButtonExport")), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdExport->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSchliessen);
    buttons->addWidget(cmdExport);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraTrenn, 1);
    layout->addLayout(buttons);

    // The context-menu key arrives here as well as the right click.
    connect(Dir1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { mnuPopup->popup(Dir1->viewport()->mapToGlobal(pos)); });
    connect(mnuPNeuerOrdner, &QAction::triggered, this, &frmExportInternetExplorer::NewFolder);
    connect(cmdExport, &QPushButton::clicked, this, &frmExportInternetExplorer::Run);
    connect(cmdSchliessen, &QPushButton::clicked, this, &QDialog::reject);

    resize(560, 420);
    LoadPos(this, 346 * 15, 382 * 15);
    // The halves are set after LoadPos, so they are based on the restored width rather than on the
    // 560 set just above.
    fraTrenn->setSizes({width() / 2, width() / 2});
    SetDir1Path(StartFolder(GetSetting(kSection, QStringLiteral("ieEx"))));
    // The overwrite option is off by default, and only a stored value of exactly "1" turns it on.
    chkOverwrite->setChecked(GetSetting(kSection, QStringLiteral("ieExOver"), QStringLiteral("0")) ==
                             QLatin1String("1"));
    PrepareStoreTree(ctlBaumstruktur);
    RunOnEnter(ctlBaumstruktur, cmdExport);
}

QString frmExportInternetExplorer::Dir1Path() const {
    return FolderViewPath(Dir1);
}

bool frmExportInternetExplorer::SetDir1Path(const QString& strFolder) {
    return SetFolderViewPath(Dir1, strFolder);
}

void frmExportInternetExplorer::NewFolder() {
    const std::optional<QString> name =
        AskTextInput(this, GetLanguageText(QStringLiteral("NewFolder"), kForm), windowTitle());
    // A cancelled prompt or a name of only blanks creates nothing.
    if (!name || name->trimmed().isEmpty())
        return;
    // With no folder selected, the new folder goes below the home folder. For example, base "/x"
    // and input " a/../b " give "/x/a/../b", which cleanPath reduces to "/x/b";
    // QDir::absoluteFilePath keeps an absolute name unchanged.
    const QString base = Dir1Path().isEmpty() ? QDir::homePath() : Dir1Path();
    const QString target = QDir::cleanPath(QDir(base).absoluteFilePath(name->trimmed()));
    // The result of mkpath is not used; the existence check below decides. A folder that already
    // exists is therefore simply selected, with no error.
    QDir().mkpath(target);
    if (!FolderExists(target)) {
        cErrors->ErrorMsg(GetLanguageText(QStringLiteral("FolderNotCreated"), QStringLiteral("cErrors")));
        return;
    }
    SetDir1Path(target);
}

void frmExportInternetExplorer::Run() {
    // 0 means that no folder is selected in the store tree.
    const long folder = ctlBaumstruktur->SelectedFolder(false);
    if (folder == 0) {
        cErrors->ErrorMsg(QStringLiteral("Bitte geben Sie an, welcher Ordner exportiert werden soll."));
        ctlBaumstruktur->setFocus();
        return;
    }
    bool ok = false;
    // ok starts false and is set only inside the guarded call, so FinishExchange runs only when
    // the export returned true.
    cErrors->Guard([&] { ok = cExport->InternetExplorer(folder, Dir1Path(), true, chkOverwrite->isChecked()); });
    if (ok)
        FinishExchange(this, false, ctlBaumstruktur);
}

// The settings are saved whether the dialog is accepted or rejected.
void frmExportInternetExplorer::done(int result) {
    SavePos(this);
    SettingsBatch batch;
    SaveSetting(kSection, QStringLiteral("ieEx"), Dir1Path());
    SaveSetting(kSection, QStringLiteral("ieExOver"),
                chkOverwrite->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    QDialog::done(result);
}
