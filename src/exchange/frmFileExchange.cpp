/*
 * Implements the single-pane Netscape, Opera and XBEL import and export dialog, with its behaviour
 * chosen by the Kind passed to the constructor. The constructor builds only the widgets for the
 * import or export side, so the members of the other side stay null. Every later method branches
 * on m_kind or on whether chkOverwrite exists. SettingKey and OverwriteKey map each kind to its
 * stored keys; the constructor reads them and done writes them back. Run checks that a store
 * folder is chosen, then calls the cImport or cExport function that fits the kind through
 * cErrors->Guard, and calls FinishExchange only on success.
 */
#include "exchange/frmFileExchange.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "exchange/clsExport.h"
#include "exchange/clsImport.h"
#include "exchange/gui/modExchangeGui.h"
#include "tree/ctlBaumstruktur.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kSection = QStringLiteral("inEx");

// Gives the object name, which is also the language section for the caption. ExportOpera breaks to
// the shared return, so any value not listed also gets "frmExportOpera".
QString windowName(frmFileExchange::Kind kind) {
    switch (kind) {
    case frmFileExchange::Kind::ImportNetscape:
        return QStringLiteral("frmImportNetscape");
    case frmFileExchange::Kind::ImportOpera:
        return QStringLiteral("frmImportOpera");
    case frmFileExchange::Kind::ExportNetscape:
        return QStringLiteral("frmExportNetscape");
    case frmFileExchange::Kind::ImportXBEL:
        return QStringLiteral("frmImportXBEL");
    case frmFileExchange::Kind::ExportXBEL:
        return QStringLiteral("frmExportXBEL");
    case frmFileExchange::Kind::ExportOpera:
        break;
    }
    return QStringLiteral("frmExportOpera");
}

// Creates a label with both its text and its object name set, so the import and export branches
// can share one line each.
QLabel* namedLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}
} // namespace

frmFileExchange::frmFileExchange(Kind kind, QWidget* parent) : QDialog(parent), m_kind(kind) {
    setObjectName(windowName(kind));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), objectName()));
    // Read once here because the branches below and the layout depend on it.
    const bool import = blnImport();

    txtFilename = new QLineEdit(this);
    txtFilename->setObjectName(QStringLiteral("txtFilename"));
    txtFilename->installEventFilter(this);
    cmdDurchsuchen = new QPushButton(QStringLiteral("..."), this);
    cmdDurchsuchen->setObjectName(QStringLiteral("cmdDurchsuchen"));
    cmdDurchsuchen->setAutoDefault(false);
    // Makes the button about square: a size hint 24 pixels high gives a width of 32.
    cmdDurchsuchen->setFixedWidth(cmdDurchsuchen->sizeHint().height() + 8);
    ctlBaumstruktur = new ::ctlBaumstruktur(this);
    ctlBaumstruktur->setObjectName(QStringLiteral("ctlBaumstruktur"));
    cmdSchliessen = new QPushButton(GetLanguageText(QStringLiteral("ButtonClose")), this);
    cmdSchliessen->setObjectName(QStringLiteral("cmdSchliessen"));
    cmdSchliessen->setAutoDefault(false);
    // The import branch or the export branch sets these three, so the shared layout and the
    // connects below can use them without checking the kind.
    QPushButton* action = nullptr;
    QLabel* fileLabel = nullptr;
    QLabel* treeLabel = nullptr;
    if (import) {
        fileLabel = lblImportFrom =
            namedLabel(this, "lblImportFrom", GetLanguageText(QStringLiteral("ImportFromFile")));
        treeLabel = lblImportTo = namedLabel(this, "lblImportTo", GetLanguageText(QStringLiteral("ImportTo")));
        action = cmdImport = new QPushButton(GetLanguageText(QStringLiteral("ButtonImport")), this);
        cmdImport->setObjectName(QStringLiteral("cmdImport"));
    } else {
        fileLabel = lblExportTo = namedLabel(this, "lblExportTo", GetLanguageText(QStringLiteral("ExportToFile")));
        treeLabel = lblExportWhat =
            namedLabel(this, "lblExportWhat", GetLanguageText(QStringLiteral("ExportWhatDirectory")));
        // Only export dialogs get this checkbox; its null value on the import side is what the
        // later "if (chkOverwrite)" checks test.
        chkOverwrite = new QCheckBox(QStringLiteral("Vorhandene Links &überschreiben"), this);
        chkOverwrite->setObjectName(QStringLiteral("chkOverwrite"));
        action = cmdExport = new QPushButton(GetLanguageText(QStringLiteral("ButtonExport")), this);
        cmdExport->setObjectName(QStringLiteral("cmdExport"));
    }
    action->setDefault(true);
    fileLabel->setBuddy(txtFilename);
    treeLabel->setBuddy(ctlBaumstruktur);

    auto* grid = new QGridLayout(this);
    // Rows 0 to 3 hold the file label, the file box with its button, the tree label and the
    // stretching tree. Row 4 stays empty on import dialogs, and row 5 holds the buttons.
    grid->addWidget(fileLabel, 0, 0, 1, 2);
    grid->addWidget(txtFilename, 1, 0);
    grid->addWidget(cmdDurchsuchen, 1, 1);
    grid->addWidget(treeLabel, 2, 0, 1, 2);
    grid->addWidget(ctlBaumstruktur, 3, 0, 1, 2);
    grid->setRowStretch(3, 1);
    if (chkOverwrite)
        grid->addWidget(chkOverwrite, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSchliessen);
    buttons->addWidget(action);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(cmdDurchsuchen, &QPushButton::clicked, this, &frmFileExchange::Browse);
    connect(action, &QPushButton::clicked, this, &frmFileExchange::Run);
    connect(cmdSchliessen, &QPushButton::clicked, this, &QDialog::reject);

    resize(360, 420);
    LoadPos(this, 239 * 15, 234 * 15);
    txtFilename->setText(GetSetting(kSection, SettingKey()));
    if (chkOverwrite)
        chkOverwrite->setChecked(GetSetting(kSection, OverwriteKey(), QStringLiteral("1")) == QLatin1String("1"));
    PrepareStoreTree(ctlBaumstruktur);
    RunOnEnter(ctlBaumstruktur, action);
}

// Each kind has its own file-name key, so import and export of the same format remember different
// files. As in windowName, ExportOpera and unlisted values fall through to "opEx".
QString frmFileExchange::SettingKey() const {
    switch (m_kind) {
    case Kind::ImportNetscape:
        return QStringLiteral("ncIn");
    case Kind::ImportOpera:
        return QStringLiteral("opIn");
    case Kind::ExportNetscape:
        return QStringLiteral("ncEx");
    case Kind::ImportXBEL:
        return QStringLiteral("xbIn");
    case Kind::ExportXBEL:
        return QStringLiteral("xbEx");
    case Kind::ExportOpera:
        break;
    }
    return QStringLiteral("opEx");
}

QString frmFileExchange::OverwriteKey() const {
    // "nx" is the key the Netscape export has always been remembered under.
    if (m_kind == Kind::ExportXBEL)
        return QStringLiteral("xbExOver");
    // Only export dialogs call this, since both callers check chkOverwrite first. Opera export is
    // the case that reaches "opExOver".
    return m_kind == Kind::ExportNetscape ? QStringLiteral("nxExOver") : QStringLiteral("opExOver");
}

// Every way of closing passes through done, so the file name is stored even after Close.
void frmFileExchange::done(int result) {
    SavePos(this);
    SettingsBatch batch;
    SaveSetting(kSection, SettingKey(), txtFilename->text());
    if (chkOverwrite)
        SaveSetting(kSection, OverwriteKey(), chkOverwrite->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    QDialog::done(result);
}

// The base class filter runs afterwards and its result is returned, so the focus event still
// reaches the line edit.
bool frmFileExchange::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtFilename && event->type() == QEvent::FocusIn)
        SelectAllText(txtFilename);
    return QDialog::eventFilter(watched, event);
}

void frmFileExchange::Browse() {
    const bool netscape = m_kind == Kind::ImportNetscape || m_kind == Kind::ExportNetscape;
    FileDialogRequest request;
    // Export dialogs ask for a file to save; import dialogs ask for a file to open.
    request.blnSave = !blnImport();
    request.strCaption = windowTitle();
    const bool xbel = m_kind == Kind::ImportXBEL || m_kind == Kind::ExportXBEL;
    // XBEL is tested first, then Netscape, and any remaining kind, which is always Opera, gets the
    // Opera filter.
    request.strFilter = GetLanguageText(xbel       ? QStringLiteral("FilterXBEL")
                                        : netscape ? QStringLiteral("FilterNetscape")
                                                   : QStringLiteral("FilterOpera"));
    request.strFile = txtFilename->text();
    const QString chosen = ShowFileDialog(this, request);
    // A cancelled file dialog returns an empty string and leaves the typed name unchanged.
    if (!chosen.isEmpty())
        txtFilename->setText(chosen);
}

void frmFileExchange::Run() {
    const bool import = blnImport();
    // 0 means that no store folder is selected; the message wording follows the direction.
    const long folder = ctlBaumstruktur->SelectedFolder(false);
    if (folder == 0) {
        cErrors->ErrorMsg(import ? QStringLiteral("Bitte geben Sie an, in welchen Ordner importiert werden soll.")
                                 : QStringLiteral("Bitte geben Sie an, welcher Ordner exportiert werden soll."));
        ctlBaumstruktur->setFocus();
        return;
    }
    const QString file = txtFilename->text();
    bool ok = false;
    // chkOverwrite is dereferenced only in export cases, where the constructor created it. ok
    // starts false, so a call that does not return true leads to no FinishExchange.
    cErrors->Guard([&] {
        switch (m_kind) {
        case Kind::ImportNetscape:
            ok = cImport->Netscape(file, folder, 0, false, true);
            break;
        case Kind::ImportOpera:
            ok = cImport->Opera(file, folder, 0, false);
            break;
        case Kind::ExportNetscape:
            ok = cExport->Netscape(folder, file, true, chkOverwrite->isChecked());
            break;
        case Kind::ExportOpera:
            ok = cExport->Opera(folder, file, true, chkOverwrite->isChecked());
            break;
        case Kind::ImportXBEL:
            ok = cImport->XBEL(file, folder, 0, true);
            break;
        case Kind::ExportXBEL:
            ok = cExport->XBEL(folder, file, true, chkOverwrite->isChecked());
            break;
        }
    });
    if (ok)
        FinishExchange(this, import, ctlBaumstruktur);
}
