/*
 * One dialog class serves the three browser-profile exchanges. Kind chooses the title, the button
 * texts, the settings key and which importer or exporter Run calls. The constructor builds the
 * widgets, restores the window position and fills the profile box from the saved setting, else
 * from the browser's default. done writes both back on every close. Run takes the folder chosen in
 * the tree and the trimmed profile text and runs the exchange inside cErrors->Guard. On success it
 * either shows the Chromium export's report or leaves the ending to FinishExchange.
 */
#include "exchange/frmBrowserProfileExchange.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "exchange/clsExport.h"
#include "exchange/clsExportChromium.h"
#include "exchange/clsImport.h"
#include "exchange/gui/modExchangeGui.h"
#include "exchange/modBrowserProfiles.h"
#include "tree/ctlBaumstruktur.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The same section frmExportHTML uses; only the keys differ.
const QString kSection = QStringLiteral("inEx");
}

frmBrowserProfileExchange::frmBrowserProfileExchange(Kind kind, QWidget* parent) : QDialog(parent), m_kind(kind) {
    // Import and export differ only in their labels, the checkbox and the object name of the run
    // button.
    const bool import = blnImport();
    switch (kind) {
    case Kind::ImportFirefox:
        setObjectName(QStringLiteral("frmImportFirefox"));
        setWindowTitle(QStringLiteral("Import aus einem Firefox-Profil"));
        break;
    case Kind::ImportChromium:
        setObjectName(QStringLiteral("frmImportChromium"));
        setWindowTitle(QStringLiteral("Import aus einem Chromium-Profil"));
        break;
    case Kind::ExportChromium:
        setObjectName(QStringLiteral("frmExportChromium"));
        setWindowTitle(QStringLiteral("Export in ein Chromium-Profil"));
        break;
    }
    // Leaves only a title bar, with no close button. Escape and Schliessen both still end in done.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    lblProfile = new QLabel(QStringLiteral("&Profilordner des Browsers:"), this);
    lblProfile->setObjectName(QStringLiteral("lblProfile"));
    txtProfile = new QLineEdit(this);
    txtProfile->setObjectName(QStringLiteral("txtProfile"));
    cmdDurchsuchen = new QPushButton(QStringLiteral("..."), this);
    cmdDurchsuchen->setObjectName(QStringLiteral("cmdDurchsuchen"));
    cmdDurchsuchen->setAutoDefault(false);
    // Square button: its width follows its own height plus 8 pixels.
    cmdDurchsuchen->setFixedWidth(cmdDurchsuchen->sizeHint().height() + 8);
    lblFolder = new QLabel(GetLanguageText(import ? QStringLiteral("ImportTo") : QStringLiteral("ExportWhatDirectory")),
                           this);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    ctlBaumstruktur = new ::ctlBaumstruktur(this);
    ctlBaumstruktur->setObjectName(QStringLiteral("ctlBaumstruktur"));
    cmdRun = new QPushButton(GetLanguageText(import ? QStringLiteral("ButtonImport") : QStringLiteral("ButtonExport")),
                             this);
    cmdRun->setObjectName(import ? QStringLiteral("cmdImport") : QStringLiteral("cmdExport"));
    cmdRun->setDefault(true);
    cmdSchliessen = new QPushButton(GetLanguageText(QStringLiteral("ButtonClose")), this);
    cmdSchliessen->setObjectName(QStringLiteral("cmdSchliessen"));
    cmdSchliessen->setAutoDefault(false);
    // The checkbox exists only for the export. Run reads it only in the ExportChromium case, and
    // for imports grid row 4 stays empty.
    if (!import) {
        chkErsetzen = new QCheckBox(QStringLiteral("Lesezeichen des Browsers &ersetzen statt ergänzen"), this);
        chkErsetzen->setObjectName(QStringLiteral("chkErsetzen"));
        chkErsetzen->setToolTip(QStringLiteral("Ohne Haken kommt der Ordner zu den Lesezeichen des Browsers hinzu; "
                                               "mit Haken bleibt nur der Ordner übrig."));
    }
    lblProfile->setBuddy(txtProfile);
    lblFolder->setBuddy(ctlBaumstruktur);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblProfile, 0, 0, 1, 2);
    grid->addWidget(txtProfile, 1, 0);
    grid->addWidget(cmdDurchsuchen, 1, 1);
    grid->addWidget(lblFolder, 2, 0, 1, 2);
    grid->addWidget(ctlBaumstruktur, 3, 0, 1, 2);
    grid->setRowStretch(3, 1);
    if (chkErsetzen)
        grid->addWidget(chkErsetzen, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSchliessen);
    buttons->addWidget(cmdRun);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(cmdDurchsuchen, &QPushButton::clicked, this, &frmBrowserProfileExchange::Browse);
    connect(cmdRun, &QPushButton::clicked, this, &frmBrowserProfileExchange::Run);
    connect(cmdSchliessen, &QPushButton::clicked, this, &QDialog::reject);

    resize(360, 420);
    LoadPos(this, 239 * 15, 234 * 15);
    QString profile = GetSetting(kSection, SettingKey());
    // An empty setting, as on first use, falls back to the browser's default profile.
    // ImportChromium and ExportChromium both start from the Chromium one.
    if (profile.isEmpty())
        profile = kind == Kind::ImportFirefox ? FirefoxDefaultProfileFolder() : ChromiumDefaultProfile();
    txtProfile->setText(profile);
    PrepareStoreTree(ctlBaumstruktur);
    RunOnEnter(ctlBaumstruktur, cmdRun);
}

// Each kind keeps its own last profile folder, so a Firefox import does not overwrite the folder
// remembered for Chromium. ExportChromium falls out of the switch into the final return.
QString frmBrowserProfileExchange::SettingKey() const {
    switch (m_kind) {
    case Kind::ImportFirefox:
        return QStringLiteral("ffIn");
    case Kind::ImportChromium:
        return QStringLiteral("crIn");
    case Kind::ExportChromium:
        break;
    }
    return QStringLiteral("crEx");
}

// Runs for accept, reject and Escape alike. The position and the profile text are therefore saved
// even when nothing ran, and the text is saved untrimmed.
void frmBrowserProfileExchange::done(int result) {
    SavePos(this);
    SaveSetting(kSection, SettingKey(), txtProfile->text());
    QDialog::done(result);
}

// The folder picker starts at the typed folder, else at the default profile. An empty answer
// leaves the box as it was.
void frmBrowserProfileExchange::Browse() {
    QString start = txtProfile->text().trimmed();
    if (start.isEmpty())
        start = m_kind == Kind::ImportFirefox ? FirefoxDefaultProfileFolder() : ChromiumDefaultProfile();
    const QString chosen =
        BrowseForFolder(this, QStringLiteral("Wählen Sie bitte den Profilordner des Browsers aus."), start);
    if (!chosen.isEmpty())
        txtProfile->setText(chosen);
}

void frmBrowserProfileExchange::Run() {
    const bool import = blnImport();
    // 0 means no folder is chosen in the tree. Run stops with a message and puts the focus on the
    // tree.
    const long folder = ctlBaumstruktur->SelectedFolder(false);
    if (folder == 0) {
        cErrors->ErrorMsg(import ? QStringLiteral("Bitte geben Sie an, in welchen Ordner importiert werden soll.")
                                 : QStringLiteral("Bitte geben Sie an, welcher Ordner exportiert werden soll."));
        ctlBaumstruktur->setFocus();
        return;
    }
    const QString profile = txtProfile->text().trimmed();
    bool ok = false;
    QString report;
    // ok stays false unless the exchange call returned true. An error inside Guard therefore ends
    // Run without the closing step.
    cErrors->Guard([&] {
        switch (m_kind) {
        case Kind::ImportFirefox:
            ok = cImport->Firefox(profile, folder, true);
            break;
        case Kind::ImportChromium:
            ok = cImport->Chromium(profile, folder, true);
            break;
        case Kind::ExportChromium: {
            clsSanduhr hourglass;
            clsExportChromium chromium;
            ok = chromium.DoExport(folder, profile,
                                   chkErsetzen->isChecked() ? clsExportChromium::Mode::ReplaceAfterAsking
                                                            : clsExportChromium::Mode::Merge);
            // The report is copied out before chromium is destroyed at the end of this case.
            report = chromium.strReport();
            break;
        }
        }
    });
    if (!ok)
        return;
    // The Chromium export replaces the usual ending with its report only when messages after
    // exports are wanted. Without that setting it ends like the imports, through FinishExchange.
    if (m_kind == Kind::ExportChromium && cSettings->blnMessageAfterExport()) {
        // Says what changed and where the old file is, instead of the plain "done".
        cErrors->Info(report, GetLanguageText(QStringLiteral("ExportCaption")));
        return;
    }
    FinishExchange(this, import, ctlBaumstruktur);
}
