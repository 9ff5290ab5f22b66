/*
 * Lets the user pick a folder in a file-system tree, lists the .url shortcuts found there for a
 * look, and on import passes that whole folder and the folder chosen in the store tree to
 * cImport->InternetExplorer. Choosing another folder in Dir1 refills the list through the
 * selection model's currentChanged signal. The chosen folder is read from the settings section
 * when the dialog opens and written back in done, which the close button's reject also reaches.
 */
#include "exchange/frmImportInternetExplorer.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "exchange/clsImport.h"
#include "exchange/gui/modExchangeGui.h"
#include "tree/ctlBaumstruktur.h"

#include <QDir>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("inEx");
const QString kForm = QStringLiteral("frmImportInternetExplorer");
} // namespace

frmImportInternetExplorer::frmImportInternetExplorer(QWidget* parent) : QDialog(parent) {
    setObjectName(kForm);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), kForm));

    fraTrenn = new QSplitter(Qt::Horizontal, this);
    fraTrenn->setObjectName(QStringLiteral("fraTrenn"));
    fraTrenn->setChildrenCollapsible(false);
    auto* left = new QWidget(fraTrenn);
    lblImportFrom = new QLabel(GetLanguageText(QStringLiteral("ImportFrom"), kForm), left);
    lblImportFrom->setObjectName(QStringLiteral("lblImportFrom"));
    auto* leftSplit = new QSplitter(Qt::Vertical, left);
    leftSplit->setChildrenCollapsible(false);
    Dir1 = MakeFolderView(leftSplit, QStringLiteral("Dir1"));
    lstFiles = new QListWidget(leftSplit);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setSelectionMode(QAbstractItemView::NoSelection);
    lblImportFrom->setBuddy(Dir1);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(lblImportFrom);
    leftLayout->addWidget(leftSplit, 1);

    auto* right = new QWidget(fraTrenn);
    lblImportTo = new QLabel(GetLanguageText(QStringLiteral("ImportTo")), right);
    lblImportTo->setObjectName(QStringLiteral("lblImportTo"));
    ctlBaumstruktur = new ::ctlBaumstruktur(right);
    ctlBaumstruktur->setObjectName(QStringLiteral("ctlBaumstruktur"));
    lblImportTo->setBuddy(ctlBaumstruktur);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(lblImportTo);
    rightLayout->addWidget(ctlBaumstruktur, 1);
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

    // Connected before the start folder is set, so setting it may already fill the list; FillFiles
    // clears first, so the explicit call below only repeats the same result.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmImportInternetExplorer::FillFiles);
    connect(cmdImport, &QPushButton::clicked, this, &frmImportInternetExplorer::Run);
    connect(cmdSchliessen, &QPushButton::clicked, this, &QDialog::reject);

    resize(560, 420);
    LoadPos(this, 346 * 15, 382 * 15);
    // The splitters are halved after LoadPos has restored the window size, so the halves follow
    // the restored size rather than the default 560 by 420.
    fraTrenn->setSizes({width() / 2, width() / 2});
    leftSplit->setSizes({height() / 2, height() / 2});
    SetDir1Path(StartFolder(GetSetting(kSection, QStringLiteral("ieIn"))));
    // Called directly so the list is filled even when setting the path raises no currentChanged,
    // for example when the folder cannot be set.
    FillFiles();
    PrepareStoreTree(ctlBaumstruktur);
    RunOnEnter(ctlBaumstruktur, cmdImport);
}

QString frmImportInternetExplorer::Dir1Path() const {
    return FolderViewPath(Dir1);
}

bool frmImportInternetExplorer::SetDir1Path(const QString& strFolder) {
    return SetFolderViewPath(Dir1, strFolder);
}

void frmImportInternetExplorer::FillFiles() {
    // Clearing first makes repeated calls harmless, since each one rebuilds the whole list.
    lstFiles->clear();
    const QString folder = Dir1Path();
    QStringList names;
    if (!folder.isEmpty()) {
        // Only plain files matching *.url, sorted by name; subfolders do not appear in this list.
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.url")}, QDir::Files, QDir::Name);
        // Cuts the four characters of ".url": "News.url" is shown as "News".
        for (const QString& file : files)
            names << file.left(file.size() - 4);
    }
    // An empty path or a folder without shortcuts shows one explanatory line instead; NoSelection
    // keeps that line from being picked.
    if (names.isEmpty())
        names << GetLanguageText(QStringLiteral("NoFavoritesInFolder"), kForm);
    lstFiles->addItems(names);
}

void frmImportInternetExplorer::Run() {
    // SelectedFolder returns 0 when no target folder is chosen, which stops the import with a
    // message and puts focus back on the tree.
    const long folder = ctlBaumstruktur->SelectedFolder(false);
    if (folder == 0) {
        cErrors->ErrorMsg(QStringLiteral("Bitte geben Sie an, in welchen Ordner importiert werden soll."));
        ctlBaumstruktur->setFocus();
        return;
    }
    bool ok = false;
    // ok becomes true only when the lambda runs to its end with a true result, so a thrown error
    // leaves it false and skips FinishExchange.
    cErrors->Guard([&] { ok = cImport->InternetExplorer(Dir1Path(), folder, true, false); });
    if (ok)
        FinishExchange(this, true, ctlBaumstruktur);
}

void frmImportInternetExplorer::done(int result) {
    // Stores the folder under ieIn, which the constructor reads back through StartFolder on the
    // next opening; doing it before QDialog::done makes it happen on reject as well.
    SavePos(this);
    SaveSetting(kSection, QStringLiteral("ieIn"), Dir1Path());
    QDialog::done(result);
}
