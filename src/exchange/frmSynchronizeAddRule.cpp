/*
 * Collects one synchronisation rule: the kind of partner, its path, the store folder to
 * synchronise and three flags, and hands them to the caller through public fields once OK passes
 * Confirm's checks. Edit first fills the form from a stored rule through LoadRule and then shows
 * the dialog; for a new rule the caller only calls exec. The kind is the combo index + 1 and
 * steers what Browse opens, what Confirm checks and whether export can be chosen. blnCancel is
 * cleared only in Confirm and set in done for any other ending, so the caller reads it after the
 * dialog returns.
 */
#include "exchange/frmSynchronizeAddRule.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "exchange/clsImportFirefox.h"
#include "exchange/clsSynchronize.h"
#include "exchange/modBrowserProfiles.h"
#include "exchange/gui/modExchangeGui.h"
#include "tree/gui/modSelectFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmSynchronizeAddRule::frmSynchronizeAddRule(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSynchronizeAddRule"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Regel hinzufügen"));

    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto browse = [this](const char* name) {
        auto* b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setFixedWidth(b->sizeHint().height() + 8);
        return b;
    };
    lblSynchronisierenMit = label("lblSynchronisierenMit", QStringLiteral("Synchronisieren mit:"));
    cboSynchroniserenMit = new QComboBox(this);
    cboSynchroniserenMit->setObjectName(QStringLiteral("cboSynchroniserenMit"));
    cboSynchroniserenMit->addItems({QStringLiteral("Internet Explorer"), QStringLiteral("Netscape Communicator"),
                                    QStringLiteral("Opera"), QStringLiteral("Linkhort")});
    // Added at the end: the list index + 1 is the number stored with the rule.
    cboSynchroniserenMit->addItems({QStringLiteral("Firefox (Profilordner)"), QStringLiteral("Chromium (Profilordner)")});
    lblPfad = label("lblPfad", QStringLiteral("Pfad:"));
    txtPfad = new QLineEdit(this);
    txtPfad->setObjectName(QStringLiteral("txtPfad"));
    cmdDurchsuchen = browse("cmdDurchsuchen");
    lblSynchronizeWhat = label("lblSynchronizeWhat", QStringLiteral("Zu synchronisieren:"));
    // Starts with the title for folder 0; the folder id itself sits in the tag property, which
    // Confirm reads.
    txtSynchronizeWhat = new QLineEdit(clsSynchronize::LKHFolderTitle(0), this);
    txtSynchronizeWhat->setObjectName(QStringLiteral("txtSynchronizeWhat"));
    txtSynchronizeWhat->setReadOnly(true);
    txtSynchronizeWhat->setProperty("tag", qlonglong(0));
    cmdZuSynchronisieren = browse("cmdZuSynchronisieren");
    chkImportieren = new QCheckBox(QStringLiteral("Importieren"), this);
    chkImportieren->setObjectName(QStringLiteral("chkImportieren"));
    chkExportieren = new QCheckBox(QStringLiteral("Exportieren"), this);
    chkExportieren->setObjectName(QStringLiteral("chkExportieren"));
    chkÜberschreiben = new QCheckBox(QStringLiteral("Überschreiben"), this);
    chkÜberschreiben->setObjectName(QStringLiteral("chkÜberschreiben"));
    // All three flags start checked for a new rule.
    for (QCheckBox* box : {chkImportieren, chkExportieren, chkÜberschreiben})
        box->setChecked(true);
    OK = new QPushButton(QStringLiteral("&OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    cmdAbbrechen = new QPushButton(GetLanguageText(QStringLiteral("ButtonCancel")), this);
    cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));
    cmdAbbrechen->setAutoDefault(false);
    lblSynchronisierenMit->setBuddy(cboSynchroniserenMit);
    lblPfad->setBuddy(txtPfad);
    lblSynchronizeWhat->setBuddy(txtSynchronizeWhat);

    auto* grid = new QGridLayout;
    grid->addWidget(lblSynchronisierenMit, 0, 0);
    grid->addWidget(cboSynchroniserenMit, 0, 1, 1, 2);
    grid->addWidget(lblPfad, 1, 0);
    grid->addWidget(txtPfad, 1, 1);
    grid->addWidget(cmdDurchsuchen, 1, 2);
    grid->addWidget(lblSynchronizeWhat, 2, 0);
    grid->addWidget(txtSynchronizeWhat, 2, 1);
    grid->addWidget(cmdZuSynchronisieren, 2, 2);
    grid->setColumnStretch(1, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(chkImportieren);
    flags->addWidget(chkExportieren);
    flags->addWidget(chkÜberschreiben);
    flags->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(cmdAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(flags);
    layout->addStretch();
    layout->addLayout(buttons);

    // Both fields select all their text on focus, through eventFilter.
    for (QLineEdit* box : {txtPfad, txtSynchronizeWhat})
        box->installEventFilter(this);
    connect(cmdDurchsuchen, &QPushButton::clicked, this, &frmSynchronizeAddRule::Browse);
    // KindChanged follows every index change, including those made by LoadRule.
    connect(cboSynchroniserenMit, &QComboBox::currentIndexChanged, this, &frmSynchronizeAddRule::KindChanged);
    connect(cmdZuSynchronisieren, &QPushButton::clicked, this, [this] { SelectFolderInto(txtSynchronizeWhat); });
    connect(OK, &QPushButton::clicked, this, &frmSynchronizeAddRule::Confirm);
    connect(cmdAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(460, 170);
    LoadPos(this, 0, 0, true);
}

bool frmSynchronizeAddRule::LoadRule(long lngId) {
    // A temporary clsSynchronize reads the rule; nullopt leaves the form unchanged and returns
    // false.
    const std::optional<SyncRule> rule = clsSynchronize().Rule(lngId);
    if (!rule)
        return false;
    setWindowTitle(QStringLiteral("Regel bearbeiten"));
    // The stored number minus one is the index, clamped to the list: number 0 gives index 0, and
    // number 9 with six entries gives index 5.
    cboSynchroniserenMit->setCurrentIndex(qBound(0, rule->intBrowser - 1, cboSynchroniserenMit->count() - 1));
    txtPfad->setText(rule->strPath);
    txtSynchronizeWhat->setText(clsSynchronize::LKHFolderTitle(rule->lngSynchronizeWhat));
    txtSynchronizeWhat->setProperty("tag", qlonglong(rule->lngSynchronizeWhat));
    chkImportieren->setChecked(rule->blnImport);
    // Set after the index, so it overrides KindChanged; a Firefox rule always shows export
    // unchecked, even if stored with export.
    chkExportieren->setChecked(rule->blnExport && rule->intBrowser != kSyncFirefox);
    chkÜberschreiben->setChecked(rule->blnOverwrite);
    return true;
}

void frmSynchronizeAddRule::Edit(long lngId) {
    LoadRule(lngId);
    // LoadRule's result is not looked at: with no rule for the id the form opens with its defaults
    // and the add title.
    exec();
}

void frmSynchronizeAddRule::Browse() {
    // Same numbering as the combo: index 0 is kind 1.
    const int kind = cboSynchroniserenMit->currentIndex() + 1;
    QString chosen;
    // Profile folders start from the typed path, or from the browser's default profile when the
    // field is blank or only spaces.
    if (kind == kSyncFirefox || kind == kSyncChromium) {
        QString start = txtPfad->text().trimmed();
        if (start.isEmpty())
            start = kind == kSyncFirefox ? FirefoxDefaultProfileFolder() : ChromiumDefaultProfile();
        chosen = BrowseForFolder(this, QStringLiteral("Wählen Sie bitte den Profilordner des Browsers aus."), start);
    } else if (kind == 1) {
        chosen = BrowseForFolder(this,
                                 QStringLiteral("Wählen Sie bitte den Favoriten-Ordner aus, mit dem die Bookmarks "
                                                "abgeglichen werden sollen."),
                                 txtPfad->text());
    } else {
        FileDialogRequest request;
        request.strCaption = windowTitle();
        // Kinds 2 and 3 get their own file filters; any other kind falls to the store file filter.
        request.strFilter = GetLanguageText(kind == 2   ? QStringLiteral("FilterNetscape")
                                            : kind == 3 ? QStringLiteral("FilterOpera")
                                                        : QStringLiteral("FilterLKH"));
        request.strFile = txtPfad->text();
        chosen = ShowFileDialog(this, request);
    }
    // An empty result keeps the old path.
    if (!chosen.isEmpty())
        txtPfad->setText(chosen);
}

void frmSynchronizeAddRule::Confirm() {
    intSynchronisierenMit = cboSynchroniserenMit->currentIndex() + 1;
    strPath = txtPfad->text();
    // Whitespace-only text counts as empty when choosing the message, while the existence checks
    // use the text as typed.
    const bool empty = strPath.trimmed().isEmpty();
    QString problem;
    // Profile kinds need an existing folder, and a Firefox folder must also hold the file that
    // PlacesFile names.
    if (intSynchronisierenMit == kSyncFirefox || intSynchronisierenMit == kSyncChromium) {
        if (!FolderExists(strPath))
            problem = empty ? QStringLiteral("Bitte geben Sie den Profilordner des Browsers an.")
                            : QStringLiteral("Der Profilordner existiert nicht.");
        else if (intSynchronisierenMit == kSyncFirefox && !FileExists(clsImportFirefox::PlacesFile(strPath)))
            problem = QStringLiteral("Der Ordner enthält kein Firefox-Profil (places.sqlite fehlt).");
    } else if (intSynchronisierenMit == 1) {
        if (!FolderExists(strPath))
            problem = empty ? QStringLiteral("Bitte geben Sie den Pfad zu den Favoriten an.")
                            : QStringLiteral("Der Pfad zu den Favoriten existiert nicht.");
    } else if (!FileExists(strPath)) {
        problem = empty ? QStringLiteral("Bitte geben Sie bitte eine Bookmark-Datei an.")
                        : QStringLiteral("Die angegebene Bookmark-Datei existiert nicht.");
    }
    // On a problem the dialog stays open with focus on the path; kind and path fields are already
    // updated, but folder, flags and blnCancel are left as they were.
    if (!problem.isEmpty()) {
        cErrors->ErrorMsg(problem);
        txtPfad->setFocus();
        return;
    }
    const long folder = long(txtSynchronizeWhat->property("tag").toLongLong());
    // A tag of 0 or less becomes folder 1: tag 0 gives 1, tag 42 stays 42.
    lngSynchronizeWhat = folder <= 0 ? 1 : folder;
    blnImport = chkImportieren->isChecked();
    // Firefox export is forced off here too, whatever the checkbox shows.
    blnExport = chkExportieren->isChecked() && intSynchronisierenMit != kSyncFirefox;
    blnOverwrite = chkÜberschreiben->isChecked();
    // Cleared before accept, since done sets it only for endings that are not accepted.
    blnCancel = false;
    accept();
}

void frmSynchronizeAddRule::KindChanged(int index) {
    // Firefox is only read; its bookmarks are filled through a bookmark file it imports.
    const bool importOnly = index + 1 == kSyncFirefox;
    // Switching to Firefox unchecks and disables export; switching away only enables it again,
    // leaving it unchecked.
    if (importOnly)
        chkExportieren->setChecked(false);
    chkExportieren->setEnabled(!importOnly);
}

void frmSynchronizeAddRule::done(int result) {
    // Any ending other than accept, such as Cancel or Escape, marks the dialog cancelled.
    if (result != QDialog::Accepted)
        blnCancel = true;
    SavePos(this);
    QDialog::done(result);
}

bool frmSynchronizeAddRule::eventFilter(QObject* watched, QEvent* event) {
    // Any watched line edit gets its text selected on focus; every event then goes on to the base
    // filter.
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            SelectAllText(box);
    return QDialog::eventFilter(watched, event);
}
