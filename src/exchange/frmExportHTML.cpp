/*
 * A five-page wizard for the HTML export: display kind, folder, target file and template, then a
 * last page that runs it. The pages sit in a QStackedWidget whose current index is the step.
 * ShowStep moves between them, and UpdateNext enables Weiter only when the current page's box is
 * filled. Next checks the target folder and the template file before leaving their pages, and on
 * the last page calls Finish, which hands every choice to cExport->HTML. The chosen folder's id
 * travels in the tag property of the folder box. done saves all choices to the inEx section so the
 * next run starts with them.
 */
#include "exchange/frmExportHTML.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "desktop/clsExecuteBrowser.h"
#include "exchange/clsExport.h"
#include "exchange/gui/modExchangeGui.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseRead.h"
#include "store/clsStore.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/gui/modMainWindow.h"
#include "tree/gui/modSelectFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <optional>

namespace {
const QString kSection = QStringLiteral("inEx");

// Builds the square "..." button used on two pages. It is never the default, so Enter keeps going
// to Weiter.
QPushButton* browseButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setFixedWidth(button->sizeHint().height() + 8);
    return button;
}

// Gives nullopt for ids of 0 or less, with no open store, or when no entry has that id. SetFolder
// then clears the box instead of showing a wrong title.
std::optional<QString> entryTitle(long lngId) {
    if (lngId <= 0 || !MainStore() || !MainStore()->db())
        return std::nullopt;
    std::unique_ptr<clsBookmark> entry = MainStore()->cDatabaseRead().GetBookmarkWithId(lngId);
    if (!entry || entry->lngId() != lngId)
        return std::nullopt;
    return entry->strTitel();
}
} // namespace

frmExportHTML::frmExportHTML(QWidget* parent, long lngFolder) : QDialog(parent) {
    setObjectName(QStringLiteral("frmExportHTML"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Nach HTML exportieren"));

    fraSteps = new QStackedWidget(this);
    fraSteps->setObjectName(QStringLiteral("fraSteps"));
    // One question per page: index i of this array is page i and step i.
    const char* questions[5] = {
        "Wie wollen Sie Ihre Bookmarks darstellen?",
        "Welche Bookmarks sollten exportiert werden?",
        "Unter welchem Namen soll die Datei gespeichert werden?",
        "Welche Vorlage soll verwendet werden?",
        "Wenn Sie auf \"Fertig\" klicken, wird der Export durchgeführt. Je nach Anzahl der zu exportierenden "
        "Bookmarks kann der Export eine Weile dauern.",
    };
    QVBoxLayout* pages[5];
    for (int i = 0; i < 5; ++i) {
        fraStep[i] = new QWidget(fraSteps);
        fraStep[i]->setObjectName(QStringLiteral("fraStep%1").arg(i));
        lblStep[i] = new QLabel(QString::fromUtf8(questions[i]), fraStep[i]);
        lblStep[i]->setWordWrap(true);
        QFont bold = lblStep[i]->font();
        bold.setBold(true);
        lblStep[i]->setFont(bold);
        pages[i] = new QVBoxLayout(fraStep[i]);
        pages[i]->addWidget(lblStep[i]);
        pages[i]->addSpacing(8);
        fraSteps->addWidget(fraStep[i]);
    }

    // Order matters: ExpType returns index + 1, and exHtmlDisplay stores the index.
    const char* choices[3] = {"Statischer Baum", "Dynamischer Baum", "Mehrere Seiten"};
    for (int i = 0; i < 3; ++i) {
        Step1optChoice[i] = new QRadioButton(QString::fromUtf8(choices[i]), fraStep[0]);
        Step1optChoice[i]->setObjectName(QStringLiteral("Step1optChoice%1").arg(i));
        pages[0]->addWidget(Step1optChoice[i]);
    }

    Step2_txtExportWhat = new QLineEdit(fraStep[1]);
    Step2_txtExportWhat->setObjectName(QStringLiteral("Step2_txtExportWhat"));
    // Typing is blocked so the title shown cannot drift from the id kept in its tag property.
    Step2_txtExportWhat->setReadOnly(true);
    Step2_Browse = browseButton(fraStep[1], "Step2_Browse");
    Step2_ChkSubfolders = new QCheckBox(QStringLiteral("Unterordner auch exportieren"), fraStep[1]);
    Step2_ChkSubfolders->setObjectName(QStringLiteral("Step2_ChkSubfolders"));
    auto* row2 = new QHBoxLayout;
    row2->addWidget(Step2_txtExportWhat, 1);
    row2->addWidget(Step2_Browse);
    pages[1]->addLayout(row2);
    pages[1]->addWidget(Step2_ChkSubfolders);

    Step3_File = new QLineEdit(fraStep[2]);
    Step3_File->setObjectName(QStringLiteral("Step3_File"));
    Step3_Durchsuchen = browseButton(fraStep[2], "Step3_Durchsuchen");
    auto* row3 = new QHBoxLayout;
    row3->addWidget(Step3_File, 1);
    row3->addWidget(Step3_Durchsuchen);
    pages[2]->addLayout(row3);

    Step4_File = new QLineEdit(fraStep[3]);
    Step4_File->setObjectName(QStringLiteral("Step4_File"));
    Step4_Durchsuchen = browseButton(fraStep[3], "Step4_Durchsuchen");
    auto* row4 = new QHBoxLayout;
    row4->addWidget(Step4_File, 1);
    row4->addWidget(Step4_Durchsuchen);
    pages[3]->addLayout(row4);

    Step5_OpenInBrowser = new QCheckBox(QStringLiteral("Ergebnis im Browser öffnen"), fraStep[4]);
    Step5_OpenInBrowser->setObjectName(QStringLiteral("Step5_OpenInBrowser"));
    pages[4]->addWidget(Step5_OpenInBrowser);
    for (QVBoxLayout* page : pages)
        page->addStretch();

    cmdSchliessen = new QPushButton(QStringLiteral("&Schliessen"), this);
    cmdSchliessen->setObjectName(QStringLiteral("cmdSchliessen"));
    cmdSchliessen->setAutoDefault(false);
    cmdZurück = new QPushButton(QStringLiteral("< &Zurück"), this);
    cmdZurück->setObjectName(QStringLiteral("cmdZurück"));
    cmdZurück->setAutoDefault(false);
    cmdWeiter = new QPushButton(QStringLiteral("&Weiter"), this);
    cmdWeiter->setObjectName(QStringLiteral("cmdWeiter"));
    cmdWeiter->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSchliessen);
    buttons->addStretch();
    buttons->addWidget(cmdZurück);
    buttons->addWidget(cmdWeiter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraSteps, 1);
    layout->addLayout(buttons);

    // Each of these boxes selects its text on focus through eventFilter. Any change rechecks
    // whether Weiter may be pressed.
    for (QLineEdit* box : {Step2_txtExportWhat, Step3_File, Step4_File}) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, &frmExportHTML::UpdateNext);
    }
    connect(Step2_Browse, &QPushButton::clicked, this, [this] { SelectFolderInto(Step2_txtExportWhat); });
    connect(Step3_Durchsuchen, &QPushButton::clicked, this, [this] { BrowseFile(Step3_File, true); });
    connect(Step4_Durchsuchen, &QPushButton::clicked, this, [this] { BrowseFile(Step4_File, false); });
    connect(cmdSchliessen, &QPushButton::clicked, this, &QDialog::reject);
    // Going back is offered: nothing on a page is lost by it.
    connect(cmdZurück, &QPushButton::clicked, this, &frmExportHTML::Back);
    connect(cmdWeiter, &QPushButton::clicked, this, &frmExportHTML::Next);

    setFixedSize(440, 250);
    LoadPos(this, 0, 0, true);

    // A negative lngFolder asks for the folder selected in the main window's tree. Without a tree
    // it becomes 0, which leaves the folder page empty.
    if (lngFolder < 0) {
        ctlBaumstruktur* tree = MainWindow().tree ? MainWindow().tree() : nullptr;
        lngFolder = tree ? tree->SelectedFolder(false) : 0;
    }
    SetFolder(lngFolder);

    // The saved index is clamped to the three choices. A stored 5 gives 2 and a stored -1 gives 0,
    // so Step1optChoice is never indexed out of range.
    const int display = int(qBound(qint64(0), GetSettingLong(kSection, QStringLiteral("exHtmlDisplay"), 0), qint64(2)));
    Step1optChoice[display]->setChecked(true);
    // A missing setting defaults to "1", so only an explicitly stored "0" leaves the box unticked.
    Step2_ChkSubfolders->setChecked(GetSetting(kSection, QStringLiteral("exHtmlSubfolders"), QStringLiteral("1")) ==
                                    QLatin1String("1"));
    Step3_File->setText(GetSetting(kSection, QStringLiteral("exHtmlSaveAs")));
    Step4_File->setText(GetSetting(kSection, QStringLiteral("exHtmlTemplate")));
    Step5_OpenInBrowser->setChecked(GetSetting(kSection, QStringLiteral("exHtmlOpenInBrowser"), QStringLiteral("1")) ==
                                    QLatin1String("1"));
    // Runs last, after every box is filled, because it also sets the buttons for page 0.
    ShowStep(0);
}

// A known id goes into the tag together with its title. An unknown one stores 0 and an empty text,
// which keeps Weiter disabled on the folder page.
void frmExportHTML::SetFolder(long lngId) {
    const std::optional<QString> title = entryTitle(lngId);
    Step2_txtExportWhat->setProperty("tag", qlonglong(title ? lngId : 0));
    Step2_txtExportWhat->setText(title.value_or(QString()));
}

long frmExportHTML::lngFolder() const {
    return long(Step2_txtExportWhat->property("tag").toLongLong());
}

int frmExportHTML::CurrentStep() const {
    return fraSteps->currentIndex();
}

// With no radio checked it falls back to 1, the first choice.
int frmExportHTML::ExpType() const {
    for (int i = 0; i < 3; ++i)
        if (Step1optChoice[i]->isChecked())
            return i + 1;
    return 1;
}

// Runs on every page change, so it refreshes whatever depends on earlier pages. The subfolder box
// is disabled for kind 3, Mehrere Seiten, Back is disabled on page 0, and Weiter reads Fertig on
// page 4.
void frmExportHTML::ShowStep(int intStep) {
    fraSteps->setCurrentIndex(intStep);
    cmdZurück->setEnabled(intStep > 0);
    cmdWeiter->setText(intStep == 4 ? QStringLiteral("&Fertig") : QStringLiteral("&Weiter"));
    Step2_ChkSubfolders->setEnabled(ExpType() != 3);
    UpdateNext();
}

// Steps 1 to 3 (folder, file, template) need a non-empty box. The choice page and the last page
// always allow Weiter.
void frmExportHTML::UpdateNext() {
    QLineEdit* box = nullptr;
    switch (CurrentStep()) {
    case 1:
        box = Step2_txtExportWhat;
        break;
    case 2:
        box = Step3_File;
        break;
    case 3:
        box = Step4_File;
        break;
    default:
        break;
    }
    cmdWeiter->setEnabled(!box || !box->text().isEmpty());
}

// Shows the text with only the program's name as caption. Next uses it for its two checks.
void frmExportHTML::PlainMessage(const QString& strText) {
    PromptRequest request;
    request.strText = strText;
    request.strCaption = QApplication::applicationName();
    cErrors->Message(request);
}

// Leaving the file page requires the folder part that SplitPath finds in the target path to exist.
// Leaving the template page requires the template file to exist. On a failed check the wizard
// stays on its page. On the last page the export runs instead of moving on.
void frmExportHTML::Next() {
    const int step = CurrentStep();
    if (step == 2) {
        const QString folder = SplitPath(Step3_File->text()).strPath;
        if (!FolderExists(folder)) {
            PlainMessage(GetLanguageText(QStringLiteral("FolderNotFound"), QStringLiteral("cErrors"), folder));
            return;
        }
    } else if (step == 3 && !FileExists(Step4_File->text())) {
        PlainMessage(GetLanguageText(QStringLiteral("FileNotFound"), QStringLiteral("cErrors"), Step4_File->text()));
        return;
    }
    if (step < 4)
        ShowStep(step + 1);
    else
        Finish();
}

// Going back checks nothing.
void frmExportHTML::Back() {
    if (CurrentStep() > 0)
        ShowStep(CurrentStep() - 1);
}

// The result is opened and the message shown only after a successful export. With the message
// setting on, the dialog stays open after the message and is left through Schliessen; otherwise
// accept closes it.
void frmExportHTML::Finish() {
    bool ok = false;
    cErrors->Guard([&] {
        ok = cExport->HTML(ExpType(), lngFolder(), Step2_ChkSubfolders->isChecked(), Step3_File->text(),
                           QStringLiteral("Mein cooler Title"), Step4_File->text());
    });
    if (!ok)
        return;
    if (Step5_OpenInBrowser->isChecked())
        cExecuteBrowser->OpenURL(Step3_File->text(), 0);
    if (cSettings->blnMessageAfterExport())
        cErrors->Info(GetLanguageText(QStringLiteral("ExportSucess")),
                      GetLanguageText(QStringLiteral("ExportCaption")));
    else
        accept();
}

// blnSave picks a save or an open dialog. Both start from the box's current text and offer the
// program's and the user's template folders in the sidebar.
void frmExportHTML::BrowseFile(QLineEdit* box, bool blnSave) {
    FileDialogRequest request;
    request.blnSave = blnSave;
    request.strCaption = windowTitle();
    request.strFilter = GetLanguageText(QStringLiteral("FilterHTML"));
    request.strFile = box->text();
    // The user's own templates come first when there are any.
    request.strStartFolder = FolderExists(UserTemplatesFolder()) ? UserTemplatesFolder() : ProgramTemplatesFolder();
    request.sidebarFolders = {ProgramTemplatesFolder(), UserTemplatesFolder()};
    const QString chosen = ShowFileDialog(this, request);
    if (!chosen.isEmpty())
        box->setText(chosen);
}

// The event is always passed on, so selecting the text is the only thing added to the focus
// change.
bool frmExportHTML::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            SelectAllText(box);
    return QDialog::eventFilter(watched, event);
}

// Runs on every close, so the choices are kept even when the export never ran. The display kind is
// saved as the checked radio's index, 0 to 2, which the constructor clamps on reading.
void frmExportHTML::done(int result) {
    SavePos(this);
    SettingsBatch batch;
    for (int i = 0; i < 3; ++i)
        if (Step1optChoice[i]->isChecked())
            SaveSettingLong(kSection, QStringLiteral("exHtmlDisplay"), i);
    SaveSetting(kSection, QStringLiteral("exHtmlSubfolders"),
                Step2_ChkSubfolders->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    SaveSetting(kSection, QStringLiteral("exHtmlSaveAs"), Step3_File->text());
    SaveSetting(kSection, QStringLiteral("exHtmlTemplate"), Step4_File->text());
    SaveSetting(kSection, QStringLiteral("exHtmlOpenInBrowser"),
                Step5_OpenInBrowser->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    QDialog::done(result);
}
