/*
 * Runs the program's main window: a menu bar, the bookmark tree on the left, a bar the user drags
 * to resize, and an edit panel for the entry selected in the tree. The window owns the store and
 * registers it as the main store; LoadDatabase first opens a file in a trial store and only then
 * replaces the open one, while CloseDB commits the field being edited, exports, offers an FTP
 * upload and clears the panel. FillEditPanel reads the tree's selected record, ValidateField
 * writes it back one field at a time, and m_filling stops that write-back while code itself sets
 * the texts. The tray menu, the docked window and the search, duplicate, link-check and
 * changed-document windows are made when first needed and are reached through hooks and signals.
 * The destructor and Unload take them down before the store closes.
 */
#include "app/frmMain.h"

#include "app/frmMainDocked.h"
#include "core/clsErrors.h"
#include "core/clsRecent.h"
#include "core/clsSettings.h"
#include "core/clsWindows.h"
#include "core/frmAbout.h"
#include "core/frmOptionen.h"
#include "core/gui/clsRecentMenu.h"
#include "core/gui/modMenuKeys.h"
#include "core/gui/modWindowsGui.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "desktop/clsExecuteBrowser.h"
#include "desktop/clsMenuLoadStruct.h"
#include "desktop/frmSysTrayIconMenu.h"
#include "desktop/gui/TAppBar.h"
#include "desktop/gui/clsMainWindowDesktop.h"
#include "exchange/frmExportHTML.h"
#include "exchange/frmExportInternetExplorer.h"
#include "exchange/frmBrowserProfileExchange.h"
#include "exchange/frmExportNetscape.h"
#include "exchange/frmExportOpera.h"
#include "exchange/frmImportHTML.h"
#include "exchange/frmImportInternetExplorer.h"
#include "exchange/frmImportLinkhort.h"
#include "exchange/frmImportNetscape.h"
#include "exchange/frmImportXBEL.h"
#include "exchange/frmExportXBEL.h"
#include "exchange/frmImportOpera.h"
#include "exchange/frmSynchronize.h"
#include "exchange/gui/modSynchronizeGui.h"
#include "exchange/modDropImport.h"
#include "mail/frmSendMail.h"
#include "mail/modSendLinks.h"
#include "net/clsCheckLinks.h"
#include "net/FtpClient.h"
#include "net/frmCheckLinks.h"
#include "net/frmFTPFlows.h"
#include "net/modFtpWorkingCopy.h"
#include "net/frmModifiedDocuments.h"
#include "net/gui/modUpdateCheckGui.h"
#include "search/frmDublettenkontrolle.h"
#include "search/frmFind.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "store/clsUndo.h"
#include "store/frmPasswortschutz.h"
#include "store/frmRepairDB.h"
#include "tree/clsBaumstruktLoadStruct.h"
#include "tree/ctlBaumFilter.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/frmBookmarkEigenschaften.h"
#include "tree/frmDateiEigenschaften.h"
#include "tree/frmMove.h"
#include "tree/gui/modMainWindow.h"
#include "tree/gui/modSelectFolder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QScopeGuard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Factor between pixels and twips, taken from clsWindows. Sizes kept in twips are divided by it to
// get pixels, and pixel positions are multiplied by it to compare them with the twip limits below.
constexpr int kTwips = clsWindows::kTwipsPerPixel;
// The bar keeps this far from the left edge and leaves at least this much for the panel.
constexpr int kSplitterMinLeft = 2000;
constexpr int kSplitterMinRight = 3000;
// Starting value of m_intSplitter. It counts twips from the bar to the right edge of the content,
// not from the left edge, so the panel keeps its width when the window is resized.
constexpr int kSplitterDefault = 3000;
// Width of the bar in pixels. The panel begins right after it.
constexpr int kSplitterWidth = 5;
// Margin around the content in pixels. It is 120 twips turned into pixels by integer division.
constexpr int kMargin = 120 / kTwips;
// Smallest size of the window, in twips.
constexpr long kMinWidth = 6240;
constexpr long kMinHeight = 6525;

// Object name of the window, and also the section that T and GetLanguageText read the window's
// texts from.
const QString kMain = QStringLiteral("frmMain");

// Looks up a text of this window's language section by its key.
QString T(const char* key) {
    return GetLanguageText(QLatin1String(key), kMain);
}

// "&Neu" with its shortcut shown the German way.
QString WithHint(const QString& caption, const char* hint) {
    // In a QMenu the tab makes the hint show at the right edge of the item. The action's real
    // shortcut is set on its own in Item, so the hint is text only.
    return caption + QLatin1Char('\t') + QString::fromUtf8(hint);
}

// "Text (*.a)|*.a|Alle (*.*)|*.*" as the file dialog reads filters.
QString QtFilter(const QString& strFilter) {
    // Pieces alternate between description and pattern. A trailing odd piece has no pattern and is
    // dropped. Example: "Text (*.a)|*.a|Alle (*.*)|*.*" becomes "Text (*.a);;Alle (*)". The first
    // description loses " (*.a)" and gets its pattern back from the next piece; the second gets
    // "*".
    const QStringList parts = strFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        const qsizetype paren = description.indexOf(QLatin1Char('('));
        // Only a parenthesis after the first character cuts the description, so a description that
        // begins with "(" stays whole.
        if (paren > 0)
            description = description.left(paren).trimmed();
        QString patterns = parts.at(i + 1);
        // Several patterns such as "*.htm;*.html" become "*.htm *.html", the space-separated list
        // that Qt name filters expect.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" would hide files without a dot.
        if (patterns == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

// Default for the FileDialog hook that AskFileName calls. It returns the first chosen file, or an
// empty string when the dialog is cancelled or returns no file.
QString DefaultFileDialog(QWidget* owner, const MainFileDialogRequest& request) {
    QFileDialog dlg(owner, request.strTitle, request.strStartFolder, QtFilter(request.strFilter));
    dlg.setObjectName(QStringLiteral("cdl"));
    if (request.blnSave) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // A name typed without a suffix gets ".lkh" when saving.
        dlg.setDefaultSuffix(QStringLiteral("lkh"));
        // The overwrite question is asked only when the request asks for it. New and Save As ask;
        // for other requests a chosen file is written without a question.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !request.blnOverwritePrompt);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

// Copies a store file; the target is replaced only once the whole copy is written.
bool CopyStoreFile(const QString& strSource, const QString& strTarget) {
    return FtpCopyFileWhole(strSource, strTarget);
}

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    // Both files must exist. Canonical paths resolve links and "..", so two spellings of one file
    // count as the same file. A target that does not exist yet is never the same file as the
    // source.
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}
} // namespace

// The store is made first and is registered as the store that MainStore() returns, which the
// import steps in this file use. The destructor unregisters it.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent), m_store(std::make_unique<clsStore>()) {
    setObjectName(kMain);
    // FileDialog is the hook that AskFileName calls. It starts as the Qt dialog above.
    FileDialog = DefaultFileDialog;
    SetMainStore(m_store.get());

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("picContent"));
    // The content widget is filtered so that its resizes lay the parts out again. The bar is
    // filtered further down so that it can be dragged.
    m_content->installEventFilter(this);
    setCentralWidget(m_content);
    ctlBaumstruktur = new ::ctlBaumstruktur(m_content);
    txtFilter = new ctlBaumFilter(ctlBaumstruktur, m_content);
    picSplitter = new QFrame(m_content);
    picSplitter->setObjectName(QStringLiteral("picSplitter"));
    picSplitter->setCursor(Qt::SizeHorCursor);
    picSplitter->setAutoFillBackground(true);
    picSplitter->setBackgroundRole(QPalette::Button);
    picSplitter->installEventFilter(this);
    // The panel and the menus are built before the tree and the desktop are connected, because
    // those steps pass the fields and actions on. InitLanguage comes last, once every widget
    // exists.
    BuildEditPanel();
    BuildMenus();
    ConnectTree();
    BuildUndoMenu();
    ConnectDesktop();

    // Load: the recent list, then the menus without a store, the captions and the placement.
    m_recent = new clsRecent(this);
    m_recentMenu = new clsRecentMenu(m_recent, mnuDatei, mnuDTrenn3, mnuDTrenn3);
    connect(m_recent, &clsRecent::OpenStore, this,
            [this](const QString& path) { cErrors->Guard([&] { LoadDatabase(path); }); });
    connect(m_recent, &clsRecent::OpenFtpStore, this, &frmMain::OpenFromFtpAddress);
    ApplyRecentSettings();
    // Store commands stay off until LoadDatabase has opened a store and switches them on.
    EnableStoreMenus(false);
    InitLanguage();

    // The bar's distance from the right edge, in twips, as Unload saved it. Without a saved value
    // it is kSplitterDefault.
    m_intSplitter = int(GetSettingLong(QStringLiteral("positions"), QStringLiteral("Main_Splitter"), kSplitterDefault));
    resize(800, 560);
    LoadPos(this, kMinWidth, kMinHeight, false);
    ctlBaumstruktur->setSingleClick(cSettings->blnMainSingleClick());
    // The tree is read once now, with no store open yet.
    ctlBaumstruktur->LoadTree();

    // Other parts of the program reach this window through these callbacks. Each one captures
    // this, so the destructor clears them first.
    MainWindowAccess& access = MainWindow();
    access.tree = [this] { return ctlBaumstruktur; };
    access.closeDB = [this] { CloseDB(false); };
    access.loadDatabase = [this](const QString& file, const QString& password) { return LoadDatabase(file, password); };
    access.needToReloadStruct = [this] { m_blnNeedToReloadStruct = true; };
    // The tray comes last: its hooks call into the docking, restore and open code, which is set up
    // by now.
    SetUpTray();
}

frmMain::~frmMain() {
    // The access callbacks are cleared before anything else is torn down, because they capture
    // this window.
    MainWindow() = MainWindowAccess{};
    // The docked tree borrows the store and the tray menu reads it: both go before it.
    if (m_docked) {
        // Disconnected first, so that deleting the docked window does not send Closed to
        // frmMainDockedinstance_Closed, which would restore this window while it is being
        // destroyed.
        disconnect(m_docked, nullptr, this, nullptr);
        delete m_docked.data();
    }
    // The tray window goes. The hooks are emptied so that the tray menu no longer calls into this
    // window, and StoreChanged makes it let go of the store's items.
    delete m_tray;
    m_tray = nullptr;
    if (cMenuLoadStruct) {
        cMenuLoadStruct->Hooks() = TrayMenuHooks{};
        cMenuLoadStruct->StoreChanged();
    }
    m_desktop.reset();
    delete m_singleCheck.data();
    // The windows that work on the store go before it.
    delete m_checkLinks.data();
    delete m_modifiedDocuments.data();
    // The store closes only after every window that works on it has gone. The tree is deleted
    // after that, and Record() returns null once ctlBaumstruktur is null.
    m_store->cDatabaseBase().CloseDB();
    delete ctlBaumstruktur;
    ctlBaumstruktur = nullptr;
    // The main store is cleared only while it still names this window's store.
    if (MainStore() == m_store.get())
        SetMainStore(nullptr);
}

frmCheckLinks* frmMain::CheckLinksWindow() const {
    return m_checkLinks;
}

frmModifiedDocuments* frmMain::ModifiedDocumentsWindow() const {
    return m_modifiedDocuments;
}

// --- building ----------------------------------------------------------------------------------

void frmMain::BuildEditPanel() {
    // The group box holds pairs of a label and a field. Each field starts disabled until
    // FillEditPanel switches it on for a selected entry.
    fraSelectedEntry = new QGroupBox(m_content);
    fraSelectedEntry->setObjectName(QStringLiteral("fraSelectedEntry"));
    const auto label = [this](const char* name) {
        auto* l = new QLabel(fraSelectedEntry);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblTitel = label("lblTitel");
    txtEditTitel = new QLineEdit(fraSelectedEntry);
    txtEditTitel->setObjectName(QStringLiteral("txtEditTitel"));
    // A title holds at most 255 characters.
    txtEditTitel->setMaxLength(255);
    lblURL = label("lblURL");
    txtEditURL = new QLineEdit(fraSelectedEntry);
    txtEditURL->setObjectName(QStringLiteral("txtEditURL"));
    // Addresses are stored whole (long ones come from browsers); the box must not cut them.
    txtEditURL->setMaxLength(64 * 1024);
    lblBewertung = label("lblBewertung");
    cboBewertung = new QComboBox(fraSelectedEntry);
    cboBewertung->setObjectName(QStringLiteral("cboBewertung"));
    // The list index is the rating itself, from 0 ("nicht bewertet") to 4. FillEditPanel and
    // RestoreField show any rating outside that range as index 0.
    cboBewertung->addItems({QStringLiteral("(nicht bewertet)"), QStringLiteral("Schlecht"),
                            QStringLiteral("Mittelmässig"), QStringLiteral("Gut"), QStringLiteral("Sehr gut")});
    lblBeschreibung = label("lblBeschreibung");
    txtEditBeschreibung = new QPlainTextEdit(fraSelectedEntry);
    txtEditBeschreibung->setObjectName(QStringLiteral("txtEditBeschreibung"));
    txtEditBeschreibung->setTabChangesFocus(true);
    lblStichworte = label("lblStichworte");
    // The hint does not fit a narrow panel on one line.
    lblStichworte->setWordWrap(true);
    txtEditStichworte = new QPlainTextEdit(fraSelectedEntry);
    txtEditStichworte->setObjectName(QStringLiteral("txtEditStichworte"));
    txtEditStichworte->setTabChangesFocus(true);
    cmdUpdate = new QPushButton(fraSelectedEntry);
    cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));

    // Buddies make each label's access key move the focus to its field.
    lblTitel->setBuddy(txtEditTitel);
    lblURL->setBuddy(txtEditURL);
    lblBewertung->setBuddy(cboBewertung);
    lblBeschreibung->setBuddy(txtEditBeschreibung);
    lblStichworte->setBuddy(txtEditStichworte);

    auto* layout = new QVBoxLayout(fraSelectedEntry);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(2);
    const auto gap = [layout] { layout->addSpacing(4); };
    layout->addWidget(lblTitel);
    layout->addWidget(txtEditTitel);
    gap();
    layout->addWidget(lblURL);
    layout->addWidget(txtEditURL);
    gap();
    layout->addWidget(lblBewertung);
    layout->addWidget(cboBewertung);
    gap();
    layout->addWidget(lblBeschreibung);
    // Stretch 1 on both multi-line fields makes them share the extra height of the panel.
    layout->addWidget(txtEditBeschreibung, 1);
    gap();
    layout->addWidget(lblStichworte);
    layout->addWidget(txtEditStichworte, 1);
    gap();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdUpdate);
    layout->addLayout(buttons);

    for (QWidget* w : std::initializer_list<QWidget*>{txtEditTitel, txtEditURL, cboBewertung, txtEditBeschreibung,
                                                      txtEditStichworte}) {
        // The filter gives each field its behaviour: leaving the field writes it to the record,
        // Escape brings back the stored value, and Enter saves (see eventFilter).
        w->installEventFilter(this);
        w->setEnabled(false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{fraSelectedEntry, lblTitel, lblURL, lblBewertung, lblBeschreibung,
                                                      lblStichworte, cmdUpdate})
        w->setEnabled(false);
    // The save button runs under cErrors->Guard, like the menu commands.
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cErrors->Guard([this] { cmdUpdate_Click(); }); });
}

// Creates an action with empty text, which InitLanguage fills, and an object name so the action
// can be found by name. A shortcut is set only when one is given.
QAction* frmMain::Item(QMenu* menu, const char* name, const QKeySequence& shortcut) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromUtf8(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

namespace {
// A menu command that shows a dialog of the given kind modally over the main window.
template <typename Dialog> std::function<void()> ShowModal(QWidget* owner) {
    // The dialog lives on the stack and exists only while exec runs.
    return [owner] {
        Dialog dlg(owner);
        dlg.exec();
    };
}

// An import dialog: what it adds to the store is one undo step.
template <typename Dialog> std::function<void()> ShowImport(QWidget* owner) {
    // The step is committed once exec returns, whatever the dialog's result, so everything the
    // import wrote is undone together.
    return [owner] {
        clsUndoStep step(MainStore(), QStringLiteral("Import"));
        Dialog dlg(owner);
        dlg.exec();
        step.Commit();
    };
}
} // namespace

// Every menu item is connected here. The command runs under cErrors->Guard and is skipped while
// its top menu is switched off, which LockMenusWhileShown does.
void frmMain::On(QAction* action, QMenu* topMenu, std::function<void()> command) {
    // The command is moved into the lambda. topMenu may be a submenu, such as mnuDFTP or
    // mnuDImport, rather than a menu of the bar.
    connect(action, &QAction::triggered, this, [this, topMenu, command = std::move(command)] {
        // A switched-off menu switches off its items' shortcuts too.
        if (topMenu && !topMenu->menuAction()->isEnabled())
            return;
        cErrors->Guard(command);
    });
}

// Builds the menus with empty titles, which InitLanguage fills. Each submenu gets its object name
// on both the menu and its menuAction, so either can be found by name.
void frmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    const auto sub = [](QMenu* parent, const char* name) {
        QMenu* m = parent->addMenu(QString());
        m->setObjectName(QString::fromUtf8(name));
        m->menuAction()->setObjectName(QString::fromUtf8(name));
        return m;
    };
    const auto top = [bar](const char* name) {
        QMenu* m = bar->addMenu(QString());
        m->setObjectName(QString::fromUtf8(name));
        m->menuAction()->setObjectName(QString::fromUtf8(name));
        return m;
    };
    const auto separator = [](QMenu* menu, const char* name) {
        QAction* s = menu->addSeparator();
        s->setObjectName(QString::fromUtf8(name));
        return s;
    };

    mnuDatei = top("mnuDatei");
    mnuDNeu = Item(mnuDatei, "mnuDNeu", QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuDÖffnen = Item(mnuDatei, "mnuDÖffnen", QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuDSpeichernUnter = Item(mnuDatei, "mnuDSpeichernUnter");
    mnuDSchliessen = Item(mnuDatei, "mnuDSchliessen", QKeySequence(Qt::CTRL | Qt::Key_W));
    mnuDTrenn1 = separator(mnuDatei, "mnuDTrenn1");
    mnuDFTP = sub(mnuDatei, "mnuDFTP");
    mnuDFDownload = Item(mnuDFTP, "mnuDFDownload");
    mnuDFUpload = Item(mnuDFTP, "mnuDFUpload");
    mnuDTrenn2 = separator(mnuDatei, "mnuDTrenn2");
    mnuDEigenschaften = Item(mnuDatei, "mnuDEigenschaften");
    mnuDPacken = Item(mnuDatei, "mnuDPacken");
    mnuDRepairDB = Item(mnuDatei, "mnuDRepairDB");
    mnuDTrenn4 = separator(mnuDatei, "mnuDTrenn4");
    mnuDImport = sub(mnuDatei, "mnuDImport");
    mnuDIInternetExplorer = Item(mnuDImport, "mnuDIInternetExplorer");
    mnuDINetscape = Item(mnuDImport, "mnuDINetscape");
    mnuDIOpera = Item(mnuDImport, "mnuDIOpera");
    mnuDIXBEL = Item(mnuDImport, "mnuDIXBEL");
    separator(mnuDImport, "mnuDITrenn1");
    mnuDIHTML = Item(mnuDImport, "mnuDIHTML");
    mnuDILinkhort = Item(mnuDImport, "mnuDILinkhort");
    mnuDIFirefox = Item(mnuDImport, "mnuDIFirefox");
    mnuDIChromium = Item(mnuDImport, "mnuDIChromium");
    mnuDExport = sub(mnuDatei, "mnuDExport");
    mnuDEInternetExplorer = Item(mnuDExport, "mnuDEInternetExplorer");
    mnuDENetscape = Item(mnuDExport, "mnuDENetscape");
    mnuDEOpera = Item(mnuDExport, "mnuDEOpera");
    mnuDEXBEL = Item(mnuDExport, "mnuDEXBEL");
    separator(mnuDExport, "mnuDETrenn1");
    mnuDEHTML = Item(mnuDExport, "mnuDEHTML");
    mnuDEChromium = Item(mnuDExport, "mnuDEChromium");
    mnuDTrenn5 = separator(mnuDatei, "mnuDTrenn5");
    mnuDTrenn3 = separator(mnuDatei, "mnuDTrenn3");
    mnuDBeenden = Item(mnuDatei, "mnuDBeenden", QKeySequence(Qt::CTRL | Qt::Key_Q));

    mnuExtras = top("mnuExtras");
    mnuESuchen = Item(mnuExtras, "mnuESuchen", QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuEDublettenKontrolle = Item(mnuExtras, "mnuEDublettenKontrolle");
    separator(mnuExtras, "mnuETrenn1");
    mnuECheckLinks = Item(mnuExtras, "mnuECheckLinks");
    mnuEModifiedDocuments = Item(mnuExtras, "mnuEModifiedDocuments");
    separator(mnuExtras, "mnuETrenn2");
    mnuESynchronisieren = Item(mnuExtras, "mnuESynchronisieren");
    mnuEKennwortschutz = Item(mnuExtras, "mnuEKennwortschutz");
    mnuEPapierkorbLeeren = Item(mnuExtras, "mnuEPapierkorbLeeren");
    separator(mnuExtras, "mnuETrenn3");
    mnuExAngedockt = Item(mnuExtras, "mnuExAngedockt");
    mnuExAngedockt->setCheckable(true);
    separator(mnuExtras, "mnuETrenn4");
    mnuEOptionen = Item(mnuExtras, "mnuEOptionen");

    mnuHelp = top("mnuHelp");
    mnuHFeedback = sub(mnuHelp, "mnuHFeedback");
    mnuHFBug = Item(mnuHFeedback, "mnuHFBug");
    mnuHFSuggestion = Item(mnuHFeedback, "mnuHFSuggestion");
    mnuHInfos = Item(mnuHelp, "mnuHInfos");

    // Only these actions need an open store; EnableStoreMenus switches them together. New, Open,
    // FTP download, Exit, Options, Docked and the help items stay usable without a store.
    m_storeItems = {
        mnuDSchliessen, mnuDSpeichernUnter,     mnuDFUpload,          mnuDEigenschaften,  mnuDPacken,
        mnuDRepairDB,   mnuDIInternetExplorer,  mnuDINetscape,        mnuDIOpera,         mnuDIHTML,
        mnuDILinkhort,  mnuDEInternetExplorer,  mnuDENetscape,        mnuDEOpera,         mnuDEHTML,
        mnuESuchen,     mnuEDublettenKontrolle, mnuEPapierkorbLeeren, mnuEKennwortschutz, mnuESynchronisieren,
        mnuECheckLinks, mnuEModifiedDocuments};
    m_storeItems += {mnuDIFirefox, mnuDIChromium, mnuDEChromium};
    m_storeItems << mnuDIXBEL << mnuDEXBEL;
    // Every command of the menus has its window now.
    m_unavailable = {};
    for (QAction* a : std::as_const(m_unavailable))
        a->setEnabled(false);

    On(mnuDNeu, mnuDatei, [this] { mnuDNeu_Click(); });
    On(mnuDÖffnen, mnuDatei, [this] { mnuDÖffnen_Click(); });
    On(mnuDSpeichernUnter, mnuDatei, [this] { mnuDSpeichernUnter_Click(); });
    On(mnuDSchliessen, mnuDatei, [this] { CloseDB(false); });
    // A fetched copy from the server is opened only when the fetch returns one.
    On(mnuDFDownload, mnuDFTP, [this] {
        if (const auto fetched = FtpFetchWithBrowser(this))
            OpenFtpCopy(*fetched);
    });
    On(mnuDFUpload, mnuDFTP, [this] {
        // The upload sends the local file of the open store. Without a store nothing happens.
        if (m_store->db())
            FtpUploadWithLogin(this, m_store->cDatabaseBase().strFilename());
    });
    On(mnuDEigenschaften, mnuDatei, [this] {
        frmDateiEigenschaften dlg(this);
        dlg.exec();
    });
    On(mnuDPacken, mnuDatei, [this] { mnuDPacken_Click(); });
    On(mnuDRepairDB, mnuDatei, [this] {
        frmRepairDB dlg(this);
        dlg.exec();
    });
    On(mnuDBeenden, mnuDatei, [this] { close(); });

    // Exchange with browsers and files; each dialog works on the open store.
    On(mnuDINetscape, mnuDImport, ShowImport<frmImportNetscape>(this));
    On(mnuDIOpera, mnuDImport, ShowImport<frmImportOpera>(this));
    On(mnuDIInternetExplorer, mnuDImport, ShowImport<frmImportInternetExplorer>(this));
    On(mnuDILinkhort, mnuDImport, ShowImport<frmImportLinkhort>(this));
    On(mnuDIHTML, mnuDImport, ShowImport<frmImportHTML>(this));
    // Exports and the profile and XBEL imports use ShowModal, so they get no undo step of their
    // own.
    On(mnuDENetscape, mnuDExport, ShowModal<frmExportNetscape>(this));
    On(mnuDEOpera, mnuDExport, ShowModal<frmExportOpera>(this));
    On(mnuDEInternetExplorer, mnuDExport, ShowModal<frmExportInternetExplorer>(this));
    On(mnuDEHTML, mnuDExport, ShowModal<frmExportHTML>(this));
    On(mnuDIFirefox, mnuDImport, ShowModal<frmImportFirefox>(this));
    On(mnuDIChromium, mnuDImport, ShowModal<frmImportChromium>(this));
    On(mnuDEChromium, mnuDExport, ShowModal<frmExportChromium>(this));
    On(mnuDIXBEL, mnuDImport, ShowModal<frmImportXBEL>(this));
    On(mnuDEXBEL, mnuDExport, ShowModal<frmExportXBEL>(this));

    // The trash item's state is worked out again each time the Extras menu opens.
    connect(mnuExtras, &QMenu::aboutToShow, this, [this] { cErrors->Guard([this] { mnuExtras_AboutToShow(); }); });
    On(mnuESuchen, mnuExtras, [this] { ShowSearch(); });
    On(mnuESynchronisieren, mnuExtras, ShowModal<frmSynchronize>(this));
    On(mnuEDublettenKontrolle, mnuExtras, [this] { ShowDuplicates(); });
    On(mnuECheckLinks, mnuExtras, [this] {
        // The folder selected in the tree, or the folder of the selected bookmark.
        long folder = ctlBaumstruktur->SelectedFolder(false);
        if (folder <= 0 && ctlBaumstruktur->SelectedNode() > 0)
            folder = ctlBaumstruktur->lkhSelectedBookmark()->lngParent();
        // Any negative folder id becomes 0 before the check window is shown.
        ShowCheckLinks(std::max(folder, 0L));
    });
    On(mnuEModifiedDocuments, mnuExtras, [this] { ShowModifiedDocuments(); });
    On(mnuEKennwortschutz, mnuExtras, [this] {
        frmPasswortschutz dlg(this);
        dlg.exec();
    });
    On(mnuEPapierkorbLeeren, mnuExtras, [this] { mnuEPapierkorbLeeren_Click(); });
    On(mnuEOptionen, mnuExtras, [this] { mnuEOptionen_Click(); });
    On(mnuExAngedockt, mnuExtras, [this] { mnuExAngedockt_Click(); });

    // Feedback goes out as a prepared mail from the send-mail window.
    const auto feedback = [this](FeedbackKind kind) {
        frmSendMail dlg(this);
        dlg.PrepareFeedback(kind);
        dlg.exec();
    };
    On(mnuHFBug, mnuHelp, [feedback] { feedback(FeedbackKind::Bug); });
    On(mnuHFSuggestion, mnuHelp, [feedback] { feedback(FeedbackKind::Suggestion); });
    On(mnuHInfos, mnuHelp, ShowModal<frmAbout>(this));

    // The window sees these keys before the control that has the focus.
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f3->setObjectName(QStringLiteral("keyF3"));
    connect(f3, &QShortcut::activated, this, [this] {
        // A QShortcut does not go through On, so it checks the same conditions itself: the item is
        // enabled and the Extras menu is not locked.
        if (mnuESuchen->isEnabled() && mnuExtras->menuAction()->isEnabled())
            cErrors->Guard([this] { ShowSearch(); });
    });
    auto* shiftEsc = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Escape), this);
    shiftEsc->setObjectName(QStringLiteral("keyShiftEsc"));
    // Shift+Esc minimizes the window. changeEvent may then hide it to the tray.
    connect(shiftEsc, &QShortcut::activated, this, [this] { showMinimized(); });
}

void frmMain::ConnectTree() {
    // A new selection and a change to the selected entry both fill the panel again from the
    // record.
    connect(ctlBaumstruktur, &::ctlBaumstruktur::SelectionChange, this, &frmMain::FillEditPanel);
    connect(ctlBaumstruktur, &::ctlBaumstruktur::Changed, this, &frmMain::FillEditPanel);

    BaumstrukturHooks& hooks = ctlBaumstruktur->Hooks();
    // The move dialog returns the id of the target folder that the tree moves the entry to.
    hooks.fnMoveDialog = [this](long lngId) {
        frmMove dlg(this);
        dlg.setLngMoveWhat(lngId);
        return dlg.lngMoveTo();
    };
    hooks.fnShowProperties = [this](long lngId) { ShowBookmarkProperties(lngId); };
    hooks.fnImportFile = [](const QString& strFormat, const QString& strPath, long lngFolder) {
        // A dropped bookmark file is an import: one step to undo.
        clsUndoStep step(MainStore(), QStringLiteral("Import"));
        // The tree gets the import's result. The step is committed either way, so whatever was
        // written before a failure can still be undone.
        const bool imported = ImportDroppedFile(strFormat, strPath, lngFolder);
        step.Commit();
        return imported;
    };
    // A folder opens the check window for the whole folder; a single bookmark is checked by the
    // background checker.
    hooks.fnCheckLink = [this](long lngId, bool blnFolder) {
        if (blnFolder)
            ShowCheckLinks(lngId);
        else
            CheckSingleLink(lngId);
    };
    // Mails several selected entries at once. Each pair is an id and whether that id is a folder.
    hooks.fnSendMailEntries = [this](const QList<std::pair<long, bool>>& entries) {
        frmSendMail dlg(this);
        dlg.SendLinks(m_store->db(), entries);
        dlg.exec();
    };
    hooks.fnSendMail = [this](long lngId, bool blnFolder) {
        frmSendMail dlg(this);
        dlg.SendLinks(m_store->db(), {{lngId, blnFolder}});
        dlg.exec();
    };
}

void frmMain::ConnectDesktop() {
    // The desktop part gets the window, the tree, the title and address fields and two callbacks,
    // and owns no widget of its own.
    clsMainWindowDesktop::Parts parts;
    parts.window = this;
    parts.tree = ctlBaumstruktur;
    parts.txtEditURL = txtEditURL;
    parts.txtEditTitel = txtEditTitel;
    parts.fnRestoreWindow = [this] { RestoreWindow(); };
    // After the key's own handling has ended, as the menu's search does.
    parts.fnShowSearch = [this] { QTimer::singleShot(0, this, [this] { cErrors->Guard([this] { ShowSearch(); }); }); };
    m_desktop = std::make_unique<clsMainWindowDesktop>(parts);
    // The tree's own copies are no copies of the user.
    ctlBaumstruktur->Hooks().fnWatchClipboardDisabled = [this](bool blnDisabled) {
        setWatchClipboardDisabled(blnDisabled);
    };
    // Load runs once the tree's clipboard hook points at the desktop part.
    m_desktop->Load();
}

void frmMain::InitLanguage() {
    UpdateCaption();
    mnuDatei->setTitle(T("mnuFile"));
    // The shortcut hints are fixed German texts, while the captions come from the language file.
    mnuDNeu->setText(WithHint(T("mnuNew"), "Strg+D"));
    mnuDÖffnen->setText(WithHint(T("mnuOpen"), "Strg+O"));
    mnuDSchliessen->setText(WithHint(T("mnuClose"), "Strg+W"));
    mnuDFTP->setTitle(QStringLiteral("F&TP"));
    // Some items have fixed German texts instead of language keys.
    mnuDFDownload->setText(QStringLiteral("Ö&ffnen"));
    mnuDFUpload->setText(QStringLiteral("&Hochladen"));
    mnuDEigenschaften->setText(QStringLiteral("Ei&genschaften"));
    mnuDPacken->setText(T("mnuCompact"));
    mnuDRepairDB->setText(QStringLiteral("Datenbank &reparieren"));
    mnuDImport->setTitle(T("mnuImport"));
    mnuDExport->setTitle(T("mnuExport"));
    mnuDIInternetExplorer->setText(T("mnuInternetExplorer"));
    mnuDINetscape->setText(T("mnuNetscape"));
    mnuDIOpera->setText(T("mnuOpera"));
    mnuDIHTML->setText(T("mnuHTMLFile"));
    mnuDILinkhort->setText(T("mnuLinkhort"));
    mnuDEInternetExplorer->setText(T("mnuInternetExplorer"));
    mnuDENetscape->setText(T("mnuNetscape"));
    mnuDEOpera->setText(T("mnuOpera"));
    mnuDEHTML->setText(T("mnuHTMLFile"));
    mnuDIFirefox->setText(QStringLiteral("&Firefox-Profil"));
    mnuDIChromium->setText(QStringLiteral("&Chromium-Profil"));
    mnuDEChromium->setText(QStringLiteral("&Chromium-Profil"));
    mnuDIXBEL->setText(QStringLiteral("&XBEL-Datei"));
    mnuDEXBEL->setText(QStringLiteral("&XBEL-Datei"));
    mnuDBeenden->setText(WithHint(T("mnuExit"), "Strg+Q"));

    mnuExtras->setTitle(T("mnuExtras"));
    mnuESuchen->setText(WithHint(T("mnuSearch"), "Strg+F"));
    mnuEDublettenKontrolle->setText(T("mnuDublettes"));
    mnuECheckLinks->setText(QStringLiteral("&Links kontrollieren"));
    mnuEModifiedDocuments->setText(QStringLiteral("&Geänderte Dokumente"));
    mnuESynchronisieren->setText(QStringLiteral("S&ynchronisieren"));
    mnuEKennwortschutz->setText(T("mnuPassword"));
    mnuEPapierkorbLeeren->setText(T("mnuEmptyTrash"));
    mnuExAngedockt->setText(QStringLiteral("&Angedockt"));
    mnuEOptionen->setText(T("mnuSettings"));

    mnuHelp->setTitle(T("mnuHelp"));
    mnuHFeedback->setTitle(QStringLiteral("&Feedback"));
    mnuHFBug->setText(QStringLiteral("&Fehler berichten"));
    mnuHFSuggestion->setText(QStringLiteral("&Vorschlag"));
    mnuHInfos->setText(T("mnuInfos"));
    // Comes after the texts of the Datei menu are set, so that GiveMissingAccessKeys sees every
    // other caption when it picks a free key.
    ShowSaveAsCaption();

    fraSelectedEntry->setTitle(T("SelectedEntry"));
    cmdUpdate->setText(T("Save"));
    // The field labels come from the general language section, not from this window's section.
    lblTitel->setText(GetLanguageText(QStringLiteral("Title")));
    lblURL->setText(GetLanguageText(QStringLiteral("URL")));
    lblBewertung->setText(QStringLiteral("Bewertung"));
    lblBeschreibung->setText(GetLanguageText(QStringLiteral("Description")));
    lblStichworte->setText(GetLanguageText(QStringLiteral("KeywordsWithHint")));
}

void frmMain::ShowSaveAsCaption() {
    // The caption is the user's: without an access key of its own it gets a free one.
    mnuDSpeichernUnter->setText(cSettings->strSaveAsCaption());
    GiveMissingAccessKeys(mnuDatei);
}

void frmMain::UpdateCaption() {
    const QString caption = T("Caption");
    clsDatabaseBase& base = m_store->cDatabaseBase();
    if (!base.db())
        setWindowTitle(caption);
    else if (base.blnFTP())
        setWindowTitle(caption + QStringLiteral(" [") +
                       FtpAddressText(base.strFTPServer(), int(base.lngFTPPort()), base.strFTPRemoteFile()) +
                       QLatin1Char(']'));
    else
        setWindowTitle(caption + QStringLiteral(" [") + SplitPath(base.strFilename()).strName +
                       (base.db()->blnReadOnly() ? QStringLiteral(", schreibgeschützt]") : QStringLiteral("]")));
}

void frmMain::EnableStoreMenus(bool blnEnabled) {
    // An item goes on only when a store is open and the item is not in m_unavailable.
    for (QAction* a : std::as_const(m_storeItems))
        a->setEnabled(blnEnabled && !m_unavailable.contains(a));
    // The trash item is shown or hidden by the setting, whether or not a store is open.
    mnuEPapierkorbLeeren->setVisible(cSettings->blnUseTrash());
}

// Without a store the item keeps the state EnableStoreMenus gave it when the store closed.
void frmMain::mnuExtras_AboutToShow() {
    if (!m_store->db())
        return;
    const long trash = m_store->cDatabaseRead().GetTrashId();
    // The item is on only when a trash folder exists (id above 0) and holds something.
    mnuEPapierkorbLeeren->setEnabled(trash > 0 && m_store->cDatabaseRead().HasSubitems(trash));
}

// When the recent menu is on, the entry count is applied before the entries are shown. When it is
// off, the entries are only hidden.
void frmMain::ApplyRecentSettings() {
    if (cSettings->blnShowRecentMenu()) {
        m_recent->setIntRecentEntries(cSettings->intRecentEntries());
        m_recentMenu->setShowEntries(true);
    } else {
        m_recentMenu->setShowEntries(false);
    }
}

// --- start and end -----------------------------------------------------------------------------

QString frmMain::StorePathFromCommandLine(const QString& strCommandLine) {
    QString path = strCommandLine;
    if (path.startsWith(QLatin1Char('"')))
        path.remove(0, 1);
    if (path.endsWith(QLatin1Char('"')))
        path.chop(1);
    return path;
}

// The order is: the command-line file, then the store used last, then the default store. After
// that come docking, showing the window and the update check.
void frmMain::StartUp(const QString& strCommandLine) {
    cErrors->Guard([&] {
        QString path = StorePathFromCommandLine(strCommandLine);
        // The recent list and the reopen target must name the same file from any folder.
        if (!path.isEmpty())
            path = QFileInfo(path).absoluteFilePath();
        // last stays empty unless reopening is on. An empty last is part of the condition for
        // opening the default store.
        QString last;
        if (!path.isEmpty() && FileExists(path)) {
            LoadDatabase(path);
        } else if (cSettings->blnReopenDB()) {
            last = GetSetting(QStringLiteral("reopen"), QStringLiteral("filename"));
            const QString user = GetSetting(QStringLiteral("reopen"), QStringLiteral("ftpuser"));
            if (!last.isEmpty() && FileExists(last))
                LoadDatabase(last);
            else if (last.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive) && !user.isEmpty())
                OpenFromFtpAddress(last, user);
        }
        // Started without a store to open (from the desktop menu, on a fresh account): the
        // user's own default store, made on the first start, so that work can begin at once.
        if (!m_store->db() && strCommandLine.trimmed().isEmpty() && cSettings->blnReopenDB() && last.isEmpty())
            OpenDefaultStore();
    });
    // Docking on from the settings minimizes the window (see mnuExAngedockt_Click). The branch
    // below then decides what the user sees.
    if (GetSettingBool(QStringLiteral("settings"), QStringLiteral("ShowDocked"), false) && !m_docked)
        cErrors->Guard([this] { mnuExAngedockt_Click(); });
    // Docked at start, the window stays minimized (in the tray, when there is one).
    if (!m_docked)
        show();
    else if (TrayIconShown())
        hide();
    else
        showMinimized();
    ctlBaumstruktur->Treeview()->setFocus();
    // Pending events are handled before the update check runs.
    QCoreApplication::processEvents();
    cErrors->Guard([this] { AutoUpdateCheckGui(this); });
}

// The folder and an empty store are made only when the file is missing. When the folder cannot be
// made, the error is shown and no store is opened.
void frmMain::OpenDefaultStore() {
    const QString file = DefaultStorePath();
    if (!FileExists(file)) {
        if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
            cErrors->ErrorMsg(StoreProblemText(StoreProblem::FolderMissing, file));
            return;
        }
        m_store->cDatabaseDefinition().CreateDB(file);
    }
    LoadDatabase(file);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // A store from a server is being left (its upload, the choice after a failed one): the
    // program ends only once the user has chosen.
    if (m_intLeavingFtpStore > 0) {
        event->ignore();
        return;
    }
    // Only the close box, not "Beenden": with the tray in use the window goes there instead.
    // Without a notification area it stays minimized in the task bar, never hidden out of reach.
    if (event->spontaneous() && cSettings->blnShowInTray() && cSettings->blnCloseToTray()) {
        event->ignore();
        showMinimized();
        return;
    }
    // Once Unload has run, closing again does not ask about the edit a second time.
    if (!m_unloaded && !ConfirmQuit()) {
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

bool frmMain::ConfirmQuit() {
    // The field being typed in counts as left: its text is part of the edit.
    CommitFocusedField();
    // Record is the tree's selected bookmark.
    clsBookmark* record = Record();
    // Nothing to ask about when no entry is selected (id 0), when it is unchanged, or when no
    // store is open.
    if (!record || record->lngId() == 0 || !record->Changed() || !m_store->db())
        return true;
    // Without the question the edit is saved as on leaving the entry.
    if (!cSettings->blnAskWhenChanged())
        return true;
    PromptRequest question;
    question.strText = GetLanguageText(QStringLiteral("AskSaveEntry"));
    question.strCaption = GetLanguageText(QStringLiteral("AskSaveCaption"));
    question.icon = PromptIcon::Question;
    question.buttons = PromptButtons::YesNoCancel;
    question.defaultAnswer = PromptAnswer::Yes;
    // Yes saves in an undo step, No drops the edit by clearing the changed flag, and Cancel or any
    // other answer keeps the program open.
    switch (cErrors->Message(question)) {
    case PromptAnswer::Yes: {
        // Saved here, so that closing the store does not ask a second time; a failed save keeps
        // the program open with the edit.
        const bool saved = cErrors->Guard([&] {
            clsUndoStep step(m_store.get(), QStringLiteral("Bearbeiten"));
            record->Save();
            step.Commit();
        });
        if (saved)
            record->setChanged(false);
        return saved;
    }
    case PromptAnswer::No:
        record->setChanged(false);
        return true;
    default:
        return false;
    }
}

// Runs once: it saves the reopen target, closes the store, saves placement, bar and docking, then
// closes the other windows and the desktop part.
void frmMain::Unload() {
    if (m_unloaded)
        return;
    m_unloaded = true;
    cErrors->Guard([this] {
        // Read before CloseDB runs below. For a store from a server the reopen target is its
        // address, and the user name is saved with it; for a local file the user name is saved
        // empty.
        const clsDatabaseBase& base = m_store->cDatabaseBase();
        QString target = base.strFilename();
        if (base.blnFTP())
            target = FtpAddressText(base.strFTPServer(), int(base.lngFTPPort()), base.strFTPRemoteFile());
        SettingsBatch batch;
        SaveSetting(QStringLiteral("reopen"), QStringLiteral("filename"), target);
        SaveSetting(QStringLiteral("reopen"), QStringLiteral("ftpuser"),
                    base.blnFTP() ? base.strFTPUsername() : QString());
    });
    // The store closes under Guard, so a failure here does not stop the settings below from being
    // saved.
    cErrors->Guard([this] { CloseDB(false); });
    // Pixels as the window's frame position and its size, as placement restores them.
    if (m_lastNormal.left() > 0)
        SavePos(this, m_lastNormal.left(), m_lastNormal.top(), m_lastNormal.width(), m_lastNormal.height());
    SaveSettingLong(QStringLiteral("positions"), QStringLiteral("Main_Splitter"), m_intSplitter);
    // Read while m_docked still points at the docked window, before it is closed below.
    SaveSettingBool(QStringLiteral("settings"), QStringLiteral("ShowDocked"), !m_docked.isNull());
    // The docked window closes with the program: it saves its place but brings nothing back.
    if (m_docked) {
        disconnect(m_docked, nullptr, this, nullptr);
        m_docked->close();
    }
    if (cMenuLoadStruct)
        cMenuLoadStruct->HideTNAIcon();
    if (m_checkLinks)
        m_checkLinks->close();
    if (m_modifiedDocuments)
        m_modifiedDocuments->close();
    m_desktop->Unload();
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Every activation of the window checks whether the tree must be read again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    if (event->type() == QEvent::WindowStateChange) {
        // 2 stands for maximized and 0 for normal; RestoreWindow reads it. A minimized state does
        // not overwrite it, so restoring brings back the state from before.
        if (!isMinimized())
            m_bytLastWindowState = isMaximized() ? 2 : 0;
        else if (cSettings->blnShowInTray() && TrayIconShown())
            // Only if still minimized when the timer runs: a restore in between wins.
            QTimer::singleShot(0, this, [this] {
                if (isMinimized() && TrayIconShown())
                    hide();
            });
    }
}

void frmMain::Form_Activate() {
    // A reload is due when another window asked for it or when the database's data version has
    // changed since it was last read.
    bool reload = m_blnNeedToReloadStruct;
    // Another program (lkh, a second instance) may have changed the store since the tree was
    // read; the engine's data version tells without reading the tree again.
    if (clsDbDatabase* db = m_store->db()) {
        qint64 version = m_lngDataVersion;
        // When reading the version fails, version keeps the old value, so the failure alone causes
        // no reload.
        cErrors->Guard([&] { version = db->DataVersion(); });
        reload = reload || version != m_lngDataVersion;
        m_lngDataVersion = version;
    }
    if (!reload)
        return;
    m_blnNeedToReloadStruct = false;
    ctlBaumstruktur->LoadTree();
}

// A minimized or hidden window comes back maximized if it was maximized before, otherwise in its
// normal size. It is then brought to the front and made active.
void frmMain::RestoreWindow() {
    if (isMinimized() || isHidden()) {
        if (m_bytLastWindowState == 2)
            showMaximized();
        else
            showNormal();
    }
    show();
    raise();
    activateWindow();
}

void frmMain::setWatchClipboardDisabled(bool blnDisabled) {
    m_desktop->setWatchClipboardDisabled(blnDisabled);
}

// --- store -------------------------------------------------------------------------------------

bool frmMain::LoadDatabase(const QString& strFilename, const QString& strPassword, bool blnFTP,
                           const QString& strFTPServer, long lngFTPPort, const QString& strFTPRemoteFile,
                           const QString& strFTPUsername, const QString& strFTPPassword, bool blnNoSync) {
    // A missing or empty file name returns false before anything is touched, so the open store
    // stays as it was.
    if (strFilename.isEmpty() || !FileExists(strFilename))
        return false;

    // The store in use stays open until the new one has shown that it opens: a wrong password or
    // a file that is no store leaves the window as it was.
    QString password = strPassword;
    bool opened = false;
    {
        clsSanduhr hourglass;
        clsStore trial;
        // The trial counts as opened only if OpenDB succeeds and a database is really there.
        opened = trial.cDatabaseBase().OpenDB(strFilename, strPassword, false) && trial.db();
        if (opened)
            password = trial.cDatabaseBase().strPassword();
        trial.cDatabaseBase().CloseDB();
    }
    if (opened) {
        // Only now is the current store closed, with all that CloseDB does: the field is
        // committed, the export runs and an FTP upload is offered.
        CloseDB(false);
        clsSanduhr hourglass;
        opened = m_store->cDatabaseBase().OpenDB(strFilename, password, false) && m_store->db();
    }
    clsDatabaseBase& base = m_store->cDatabaseBase();
    if (!opened) {
        // The session has told the user why; the window stays usable without a store.
        if (isMinimized() || isHidden())
            showNormal();
        show();
        return false;
    }
    // After the open, temporary entries are removed and the synchronisation import runs unless
    // blnNoSync is set. Then the tree, the docked window and the tray menu read the new store.
    cErrors->Guard([this] { m_store->cDatabaseData().DeleteTemporaryItems(); });
    if (!blnNoSync)
        SyncImportAll();
    ctlBaumstruktur->LoadTree();
    if (m_docked)
        m_docked->ReloadStore();
    if (cMenuLoadStruct)
        cMenuLoadStruct->StoreChanged();
    // The data version is noted now, so that the next activation does not read the tree again at
    // once.
    cErrors->Guard([this] { m_lngDataVersion = m_store->db()->DataVersion(); });

    // The FTP fields are always set, and empty for a local file, so nothing is left over from a
    // store that came from a server. UpdateCaption and the recent list depend on them.
    base.setBlnFTP(blnFTP);
    base.setStrFTPServer(strFTPServer);
    base.setLngFTPPort(lngFTPPort);
    base.setStrFTPUsername(strFTPUsername);
    base.setStrFTPPassword(strFTPPassword);
    base.setStrFTPRemoteFile(strFTPRemoteFile);
    UpdateCaption();
    // The recent list keeps the server address together with the user name, or the file alone.
    if (blnFTP)
        m_recent->RecentSet(FtpAddressText(strFTPServer, int(lngFTPPort), strFTPRemoteFile), strFTPUsername);
    else
        m_recent->RecentSet(strFilename, QString());
    EnableStoreMenus(true);
    return true;
}

void frmMain::CloseDB(bool blnNoExport) {
    // A field still being edited counts as left: its text reaches the record before the
    // selection handling decides about saving it.
    CommitFocusedField();
    // The tree handles its selection as if clicked, before the export and before the store closes.
    ctlBaumstruktur->CallNodeClick();
    // Save As and Compact pass blnNoExport, because they reopen the same data at once.
    if (m_store->db() && !blnNoExport)
        SyncExportAll();
    // Results of a running single check would be written into a store that is gone.
    delete m_singleCheck.data();
    // Closes the database in every case, after offering the upload when the store came from a
    // server.
    OfferFtpUploadAndClose();
    // An open tray menu holds items of the store that is gone now.
    if (cMenuLoadStruct)
        cMenuLoadStruct->StoreChanged();
    // Windows kept by "Gehe zu" name entries of this store by number; in the next store those
    // numbers are other entries. They end here as if closed (their settings are saved).
    if (m_frmFind && !m_frmFind->isVisible())
        delete m_frmFind.data();
    if (m_frmDubletten && !m_frmDubletten->isVisible())
        delete m_frmDubletten.data();

    // The tree is read with no store open. The second CallNodeClick makes the selection handling
    // see that empty tree.
    ctlBaumstruktur->LoadTree();
    if (m_docked)
        m_docked->ReloadStore();
    UpdateCaption();
    ctlBaumstruktur->CallNodeClick();
    {
        // m_filling is raised so that clearing the fields writes nothing into a record.
        ++m_filling;
        txtEditTitel->clear();
        txtEditURL->clear();
        cboBewertung->setCurrentIndex(0);
        txtEditBeschreibung->clear();
        txtEditStichworte->clear();
        --m_filling;
    }
    // Nothing is selected now, so FillEditPanel switches the panel's fields off.
    FillEditPanel();
    EnableStoreMenus(false);
}

void frmMain::SyncImportAll() { SynchronizeImportAll(this); }

void frmMain::SyncExportAll() { SynchronizeExportAll(); }

void frmMain::OfferFtpUploadAndClose() {
    clsDatabaseBase& base = m_store->cDatabaseBase();
    // A local store, or no store at all, is simply closed, without a question.
    if (!base.blnFTP() || !m_store->db()) {
        base.CloseDB();
        return;
    }
    PromptRequest question;
    question.strText = QStringLiteral(
        "Diese Datenbank wurde von einem FTP-Server geöffnet. Soll die Datei wieder hochgeladen werden?");
    question.icon = PromptIcon::Information;
    question.buttons = PromptButtons::YesNo;
    question.defaultAnswer = PromptAnswer::Yes;
    if (cErrors->Message(question) == PromptAnswer::Yes) {
        const FtpFetched target{base.strFTPServer(), int(base.lngFTPPort()), base.strFTPRemoteFile(),
                                base.strFTPUsername(), base.strFTPPassword()};
        // The upload lets events run: nothing may change, open or close the store meanwhile, and
        // the program does not end (closeEvent) before the user has chosen.
        ++m_intLeavingFtpStore;
        // The previous enabled states are saved. The scope guard restores them and lowers the
        // counter, also when the upload ends with an exception.
        const bool menusEnabled = menuBar()->isEnabled();
        const bool contentEnabled = m_content->isEnabled();
        menuBar()->setEnabled(false);
        m_content->setEnabled(false);
        const auto restore = qScopeGuard([&] {
            menuBar()->setEnabled(menusEnabled);
            m_content->setEnabled(contentEnabled);
            --m_intLeavingFtpStore;
        });
        SendBackUntilSettled(target, base.strFilename());
    }
    // Answered No, the copy keeps its changes marked as unsent: the next download sets it aside
    // instead of replacing it.
    base.CloseDB();
}

// Loops until the upload succeeds or the user settles the unsent changes another way. The answer
// "retry" goes round again.
void frmMain::SendBackUntilSettled(const FtpFetched& store, const QString& strLocalFile) {
    const QString address = FtpFetchedAddress(store);
    // A password given again after a refused login holds for the next attempt, too.
    FtpFetched target = store;
    for (;;) {
        // The session is idle while this runs, so a copy of its file is the store as it stands.
        // The upload reads that copy: edits made while it runs stay marked as unsent.
        const QString snapshot = FtpUploadSnapshotPath();
        FtpSendResult result = FtpSendResult::SendFailed;
        QString reason;
        QByteArray fingerprint;
        // When the snapshot cannot be written, result stays SendFailed and the user is asked what
        // to do.
        if (FtpCopyFileWhole(strLocalFile, snapshot)) {
            fingerprint = FtpFileFingerprint(snapshot);
            result = FtpSendBack(this, target, snapshot, &reason);
        }
        QFile::remove(snapshot);
        if (result == FtpSendResult::Sent) {
            // The working copy is marked settled with the fingerprint of the snapshot that was
            // actually sent.
            FtpWorkingCopySettled(address, fingerprint);
            return;
        }
        if (SettleUnsentChanges(address, FtpSendFailureText(result, reason), strLocalFile))
            return;
    }
}

// Returns false for "retry". It returns true after a successful copy to a file of the user's
// choice, or after the user has agreed to discard. A cancelled file dialog, a failed copy or a
// refused discard asks again.
bool frmMain::SettleUnsentChanges(const QString& strAddress, const QString& strFailure, const QString& strLocalFile) {
    const QString caption = QStringLiteral("FTP Upload");
    for (;;) {
        PromptRequest choice;
        choice.strText = strFailure + QStringLiteral("\r\n\r\n") +
                         GetLanguageText(QStringLiteral("FtpUploadChoice"), kMain, strAddress);
        choice.strCaption = caption;
        choice.icon = PromptIcon::Warning;
        choice.buttons = PromptButtons::YesNoCancel;
        choice.defaultAnswer = PromptAnswer::Yes;
        // The three answers Yes, No and Cancel get the texts for retry, save locally and discard.
        choice.strButtonTexts = {T("FtpUploadRetry"), T("FtpUploadSaveLocal"), T("FtpUploadDiscard")};
        const PromptAnswer answer = cErrors->Message(choice);
        if (answer == PromptAnswer::Yes)
            return false;
        if (answer == PromptAnswer::No) {
            const QString file =
                AskFileName({true, T("FtpSaveLocalTitle"), GetLanguageText(QStringLiteral("FilterLKH")),
                             cSettings->strPathStandard(), true});
            if (file.isEmpty())
                continue;
            if (!CopyStoreFile(strLocalFile, file)) {
                cErrors->ErrorMsg(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(file));
                continue;
            }
        } else if (!cErrors->Ask(GetLanguageText(QStringLiteral("FtpAskDiscard"), kMain, strAddress), caption, false)) {
            continue;
        }
        // Kept elsewhere or let go: either way the copy holds nothing that still needs keeping.
        FtpWorkingCopySettled(strAddress);
        return true;
    }
}

void frmMain::OpenFromFtpAddress(const QString& strAddress, const QString& strFTPUsername) {
    if (const auto fetched = FtpFetchFromAddress(this, strAddress, strFTPUsername))
        OpenFtpCopy(*fetched);
}

void frmMain::OpenFtpCopy(const FtpFetched& fetched) {
    // The open store (maybe an earlier copy from a server, offered for upload now) is closed
    // before the new copy takes the local copy's place.
    CloseDB(false);
    // Changes that never reached their server are set aside, never replaced by the download.
    const FtpKeptCopy kept = FtpKeepUnsentWorkingCopy();
    // When the kept copy's address is unknown, a general text from the language file stands in its
    // place in the messages.
    const QString keptFrom = kept.strAddress.isEmpty() ? T("FtpCopyUnknownAddress") : kept.strAddress;
    // When setting the unsent copy aside failed, the partial copy is removed and no download is
    // installed. The window then stays without a store, since it was closed above.
    if (kept.blnFailed) {
        QFile::remove(FtpPartialCopyPath());
        cErrors->ErrorMsg(GetLanguageText(QStringLiteral("FtpCopyNotKept"), kMain, keptFrom, kept.strPath));
        return;
    }
    if (kept.blnKept)
        cErrors->Info(GetLanguageText(QStringLiteral("FtpCopyKept"), kMain, keptFrom, kept.strPath),
                      QLatin1String(kMessageCaption));
    // When the downloaded file cannot become the local copy, the window stays without a store.
    if (!FtpInstallLocalCopy()) {
        cErrors->ErrorMsg(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(FtpLocalCopyPath()));
        return;
    }
    const QString address = FtpFetchedAddress(fetched);
    // Marked settled before opening. The mark after a successful open covers what opening itself
    // wrote.
    FtpWorkingCopySettled(address);
    if (LoadDatabase(FtpLocalCopyPath(), QString(), true, fetched.strServer, fetched.intPort, fetched.strRemoteFile,
                     fetched.strUsername, fetched.strPassword))
        // What opening itself writes (temporary entries removed, the synchronisation's import)
        // comes again with every open: only later edits count as changes for the server.
        FtpWorkingCopySettled(address);
}

// Without a FileDialog hook the answer is an empty string, which each caller treats as cancelled.
QString frmMain::AskFileName(const MainFileDialogRequest& request) {
    return FileDialog ? FileDialog(this, request) : QString();
}

void frmMain::mnuDNeu_Click() {
    // Unlike an open dialog, choosing an existing store here replaces it with an empty one, so
    // the overwrite question is asked.
    const QString file = AskFileName(
        {true, T("CdlTitleNew"), GetLanguageText(QStringLiteral("FilterLKH")), cSettings->strPathStandard(), true});
    if (file.isEmpty())
        return;
    // The store closes only once a name has been chosen, so cancelling leaves it open.
    CloseDB(false);
    m_store->cDatabaseDefinition().CreateDB(file);
    LoadDatabase(file);
}

void frmMain::mnuDÖffnen_Click() {
    const QString file = AskFileName(
        {false, T("CdlTitleOpen"), GetLanguageText(QStringLiteral("FilterLKH")), cSettings->strPathStandard(), false});
    if (file.isEmpty())
        return;
    LoadDatabase(file);
}

// The store is closed before the copy (without an export), so that the copy is taken from a closed
// file. It is then reopened without a synchronisation import.
void frmMain::mnuDSpeichernUnter_Click() {
    const QString file =
        AskFileName({true, QStringLiteral("Speichern unter..."), GetLanguageText(QStringLiteral("FilterLKH")),
                     cSettings->strPathStandard(), true});
    if (file.isEmpty())
        return;
    const QString source = m_store->cDatabaseBase().strFilename();
    const QString password = m_store->cDatabaseBase().strPassword();
    CloseDB(true);
    QString target = file;
    // Copying a store onto itself would leave nothing; it is simply opened again.
    if (!SameFile(source, file) && !CopyStoreFile(source, file)) {
        cErrors->ErrorMsg(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(file));
        // When the copy fails, the original file is opened again.
        target = source;
    }
    // Reopened with the password the store had before it was closed.
    LoadDatabase(target, password, false, QString(), 21, QString(), QString(), QString(), true);
}

// The store is closed for compacting and opened again afterwards, whether compacting worked or
// not. The message comes only after a successful compact.
void frmMain::mnuDPacken_Click() {
    const QString file = m_store->cDatabaseBase().strFilename();
    const QString password = m_store->cDatabaseBase().strPassword();
    if (file.isEmpty())
        return;
    CloseDB(true);
    bool packed = false;
    try {
        clsSanduhr hourglass;
        // clsSanduhr lives only for this block, so it covers only the compacting.
        packed = clsDatabaseBase::DateiPacken(file, password);
    } catch (const DbError& e) {
        // Another program holds the store: it stays as it is and is opened again.
        if (e.number() == DbErr::FileInUse)
            cErrors->ErrorMsg(GetLanguageText(QStringLiteral("DBExclusive"), QStringLiteral("cErrors")));
        else
            cErrors->ShowError(e);
    }
    LoadDatabase(file, password, false, QString(), 21, QString(), QString(), QString(), true);
    if (packed)
        cErrors->Info(QStringLiteral("Die Datenbank wurde komprimiert."), QLatin1String(kMessageCaption));
}

void frmMain::mnuEPapierkorbLeeren_Click() {
    if (!m_store->db())
        return;
    // The question comes only when the setting asks for it. Without a trash folder (id 0 or less)
    // nothing happens.
    if (cSettings->blnAskWhenEmptyFolder() &&
        !cErrors->Ask(GetLanguageText(QStringLiteral("AskEmptyTrash")), QLatin1String(kMessageCaption), false))
        return;
    const long trash = m_store->cDatabaseRead().GetTrashId();
    if (trash <= 0)
        return;
    {
        // Emptying the trash is one undo step. The tree then reads the trash folder again.
        clsUndoStep step(m_store.get(), QStringLiteral("Papierkorb leeren"));
        m_store->cDatabaseData().EmptyFolder(trash);
        step.Commit();
    }
    ctlBaumstruktur->GiveStruct(trash, 2, false);
}

void frmMain::mnuEOptionen_Click() {
    // The global shortcuts are taken off while the dialog may change them.
    m_desktop->BeforeOptions();
    bool reload = false;
    // The highlight settings are taken before the dialog, to compare with them afterwards.
    const QString highlight = clsBaumstruktLoadStruct::HighlightSettings();
    {
        frmOptionen dlg(this);
        connect(&dlg, &frmOptionen::UpdateCheckRequested, this, [] { cErrors->Guard([] { CheckUpdateNowGui(); }); });
        // A reload is asked for only when the dialog was accepted and the dialog itself wants one.
        reload = dlg.exec() == QDialog::Accepted && dlg.to_reload_struct();
    }
    // Switching the trash on or off changes the tree, so it is read again.
    if (mnuEPapierkorbLeeren->isVisible() != cSettings->blnUseTrash())
        reload = true;
    mnuEPapierkorbLeeren->setVisible(cSettings->blnUseTrash());
    // New highlight colours show at once, not after the next reload.
    if (clsBaumstruktLoadStruct::HighlightSettings() != highlight)
        reload = true;
    if (reload) {
        // The selected entry is kept across the reload by its id.
        const long id = ctlBaumstruktur->SelectedId();
        ctlBaumstruktur->LoadTree();
        if (id > 0)
            ctlBaumstruktur->SelectEntry(id);
    }
    m_desktop->AfterOptions();
    ApplyRecentSettings();
    ShowSaveAsCaption();
    if (m_docked)
        m_docked->ApplySettings();
    // The tray icon follows the setting at once, shown or hidden.
    if (cMenuLoadStruct && cSettings->blnShowInTray())
        cMenuLoadStruct->ShowTNAIcon();
    else if (cMenuLoadStruct)
        cMenuLoadStruct->HideTNAIcon();
    // Click behaviour of the tree, applied from the settings again.
    ctlBaumstruktur->setSingleClick(cSettings->blnMainSingleClick());
}

// --- tray and docking --------------------------------------------------------------------------

void frmMain::SetUpTray() {
    // Without the shared tray menu there is no tray window, and TrayIconShown stays false.
    if (!cMenuLoadStruct)
        return;
    // The options dialog tells what the desktop offers: the checks are installed now.
    frmSysTrayIconMenu::TrayAvailable();
    TAppBar::EdgeReservable();
    m_tray = new frmSysTrayIconMenu(cMenuLoadStruct);
    cMenuLoadStruct->PutToTNA(m_tray);
    TrayMenuHooks& hooks = cMenuLoadStruct->Hooks();
    // Each hook captures this; the destructor empties them.
    hooks.mainWindowVisible = [this] { return isVisible() && !isMinimized(); };
    hooks.docked = [this] { return !m_docked.isNull(); };
    hooks.restoreWindow = [this] { RestoreWindow(); };
    hooks.hideMainWindow = [this] { hide(); };
    hooks.toggleDocked = [this] { mnuExAngedockt_Click(); };
    hooks.quit = [this] { close(); };
    hooks.openBookmark = [this](long id) { cErrors->Guard([&] { OpenBookmark(id); }); };
    // Opening a folder from the tray brings the window forward and selects the folder in the tree.
    hooks.showFolder = [this](long id) {
        RestoreWindow();
        ctlBaumstruktur->SelectEntry(id);
    };
    if (cSettings->blnShowInTray())
        cMenuLoadStruct->ShowTNAIcon();
}

bool frmMain::TrayIconShown() const {
    // Without the shared tray menu this is false.
    return cMenuLoadStruct && cMenuLoadStruct->TNAIconShown();
}

frmMainDocked* frmMain::DockedWindow() const {
    return m_docked;
}

// The menu item toggles. Undocking closes the docked window and restores this one. Docking
// minimizes this window and shows the docked one.
void frmMain::mnuExAngedockt_Click() {
    if (m_docked) {
        // Disconnected before closing, so the Closed handler does not run for a close that this
        // code starts itself.
        disconnect(m_docked, nullptr, this, nullptr);
        m_docked->close();
        m_docked = nullptr;
        mnuExAngedockt->setChecked(false);
        RestoreWindow();
        return;
    }
    showMinimized();
    m_docked = new frmMainDocked;
    connect(m_docked, &frmMainDocked::Closed, this, &frmMain::frmMainDockedinstance_Closed);
    m_docked->show();
    mnuExAngedockt->setChecked(true);
}

// Runs when the docked window closes by itself. The main window comes back unless the program is
// ending.
void frmMain::frmMainDockedinstance_Closed() {
    m_docked = nullptr;
    mnuExAngedockt->setChecked(false);
    if (!m_unloaded)
        RestoreWindow();
}

// --- other windows -----------------------------------------------------------------------------

namespace {
// The folder choice of the search windows on the program's folder chooser.
bool ChooseFolder(QWidget*, long& lngId, QString& strTitle) {
    // The line edit only receives the choice. Its "tag" property holds the folder id; a missing
    // tag means no choice and returns false. Only an id above 0 counts as chosen.
    QLineEdit box;
    SelectFolderInto(&box);
    const QVariant tag = box.property("tag");
    if (!tag.isValid())
        return false;
    lngId = long(tag.toLongLong());
    strTitle = box.text();
    return lngId > 0;
}
} // namespace

void frmMain::OpenBookmark(long lngId) {
    // The entry is marked visited only when the browser start reports success.
    if (cExecuteBrowser && cExecuteBrowser->ExecuteBookmark(lngId, -1))
        ctlBaumstruktur->Core().MarkVisited(clsBaumstruktLoadStruct::BookmarkKey(lngId));
}

// "Gehe zu" hides the search and duplicate windows without closing them; the next call shows
// the same window again, with its text, options and results. Closed windows are deleted.
void frmMain::ShowSearch() {
    if (!m_frmFind) {
        // Made once and kept in m_frmFind while it is hidden for "Gehe zu"; CloseDB deletes it
        // when it is not visible.
        auto* dlg = new frmFind(nullptr, this);
        m_frmFind = dlg;
        dlg->setFolderChooser(ChooseFolder);
        connect(dlg, &frmFind::OpenBookmark, this, [this](long id) { cErrors->Guard([&] { OpenBookmark(id); }); });
        connect(dlg, &frmFind::GoToEntry, this, [this](long id) { ctlBaumstruktur->SelectEntry(id); });
        connect(dlg, &frmFind::ShowProperties, this, [this](long id) { ShowBookmarkProperties(id); });
        connect(dlg, &frmFind::NeedToReloadStruct, this, [this] { m_blnNeedToReloadStruct = true; });
    }
    // Guarded pointer: when the window is deleted while exec runs, dlg becomes null and is not
    // deleted a second time.
    const QPointer<frmFind> dlg = m_frmFind;
    dlg->exec();
    if (dlg && !dlg->blnHiddenForGoTo())
        delete dlg.data();
}

void frmMain::ShowDuplicates() {
    if (!m_frmDubletten) {
        auto* dlg = new frmDublettenkontrolle(nullptr, this);
        m_frmDubletten = dlg;
        dlg->setFolderChooser(ChooseFolder);
        connect(dlg, &frmDublettenkontrolle::OpenBookmark, this,
                [this](long id) { cErrors->Guard([&] { OpenBookmark(id); }); });
        connect(dlg, &frmDublettenkontrolle::GoToEntry, this, [this](long id) { ctlBaumstruktur->SelectEntry(id); });
        connect(dlg, &frmDublettenkontrolle::ShowProperties, this, [this](long id) { ShowBookmarkProperties(id); });
        connect(dlg, &frmDublettenkontrolle::NeedToReloadStruct, this, [this] { m_blnNeedToReloadStruct = true; });
    }
    const QPointer<frmDublettenkontrolle> dlg = m_frmDubletten;
    dlg->exec();
    if (dlg && !dlg->blnHiddenForGoTo())
        delete dlg.data();
}

void frmMain::ShowBookmarkProperties(long lngId) {
    // The properties dialog runs as one undo step, under Guard.
    cErrors->Guard([&] {
        clsUndoStep step(m_store.get(), QStringLiteral("Eigenschaften"));
        frmBookmarkEigenschaften dlg(this);
        dlg.ShowProperties(lngId);
        dlg.exec();
        step.Commit();
    });
    // The dialog wrote the entry itself: the record behind the edit panel is read again unless
    // it holds changes of its own.
    clsBookmark* record = Record();
    // Only the selected entry, and only when it has no unsaved edit of its own.
    if (record && record->lngId() == lngId && !record->Changed())
        cErrors->Guard([this] { ctlBaumstruktur->CallNodeClick(); });
}

// Keys that the tree does not show are ignored. "Not found" gets its own icon. Otherwise the icon
// is worked out from the entry's stored address.
void frmMain::SetNodeStatus(const QString& strKey, bool blnNotFound) {
    if (!ctlBaumstruktur->ItemExistsInTreeview(strKey))
        return;
    if (blnNotFound) {
        ctlBaumstruktur->SetNodeIcon(strKey, QStringLiteral("not_found"));
        return;
    }
    // A working link keeps the site icon of its host, or gets the one the check fetches now: the
    // tree shows it as soon as it is in.
    cErrors->Guard([&] {
        const long id = clsBaumstruktLoadStruct::IdOfNodeKey(strKey);
        clsDbDatabase* db = m_store->db();
        const QString url =
            db ? db->Scalar(QStringLiteral("SELECT URL FROM Favoriten WHERE Id=?"), {qlonglong(id)}).toString()
               : QString();
        ctlBaumstruktur->SetNodeIcon(strKey, clsBaumstruktLoadStruct::BookmarkIcon(0, url));
    });
}

namespace {
// Tells when a window is shown and when the program hides it (closing it hides it too). A
// window the window manager minimizes is hidden spontaneously and stays open.
class ShownWatcher : public QObject {
public:
    // The watcher is a child of the window, so it is deleted with it.
    ShownWatcher(QWidget* window, std::function<void(bool)> changed) : QObject(window), m_changed(std::move(changed)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            m_changed(true);
        else if (event->type() == QEvent::Hide && !event->spontaneous())
            m_changed(false);
        // Only watches: the event always goes on to the window.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> m_changed;
};
} // namespace

// Keeps the set of watched windows that are shown. The three top menus are off while the set is
// not empty.
void frmMain::LockMenusWhileShown(QWidget* window) {
    // self is guarded, because the watched window may outlive this window.
    const QPointer<frmMain> self(this);
    // The window is kept as a plain key, so that after destroyed it is only compared as an
    // address.
    const QObject* key = window;
    const auto changed = [self, key](bool blnShown) {
        if (!self)
            return;
        if (blnShown)
            self->m_menuLocks.insert(key);
        else
            self->m_menuLocks.remove(key);
        self->ApplyMenuLocks();
    };
    new ShownWatcher(window, changed);
    // A destroyed window counts as hidden, so no lock stays behind.
    connect(window, &QObject::destroyed, this, [changed] { changed(false); });
    if (window->isVisible())
        changed(true);
}

// On and the F3 shortcut both check the top menu's action, so this also blocks the items'
// shortcuts.
void frmMain::ApplyMenuLocks() {
    for (QMenu* m : {mnuDatei, mnuExtras, mnuHelp})
        m->menuAction()->setEnabled(m_menuLocks.isEmpty());
}

void frmMain::ShowCheckLinks(long lngFolder) {
    // Only one check window exists. While it exists, lngFolder is ignored and the running window
    // is shown.
    if (m_checkLinks) {
        // Hidden by the program, it is still the window of this check.
        m_checkLinks->show();
        m_checkLinks->raise();
        m_checkLinks->activateWindow();
        return;
    }
    auto* dlg = new frmCheckLinks(lngFolder, this);
    m_checkLinks = dlg;
    dlg->SelectFolderInto = ::SelectFolderInto;
    connect(dlg, &frmCheckLinks::NodeStatus, this, &frmMain::SetNodeStatus);
    connect(dlg, &frmCheckLinks::NeedToReloadStruct, this, [this] { m_blnNeedToReloadStruct = true; });
    connect(dlg, &frmCheckLinks::OpenURL, this, [](const QString& url) {
        if (cExecuteBrowser)
            cExecuteBrowser->OpenURL(url, 0);
    });
    connect(dlg, &frmCheckLinks::ExecuteBookmark, this, [this](long id) { cErrors->Guard([&] { OpenBookmark(id); }); });
    connect(dlg, &frmCheckLinks::ShowBookmarkProperties, this, [this](long id) { ShowBookmarkProperties(id); });
    // While the check window is open the store must stay as it is.
    LockMenusWhileShown(dlg);
    // Deleted later on DialogClosed. m_checkLinks is a guarded pointer and then becomes null, so
    // the next call builds a new window.
    connect(dlg, &frmCheckLinks::DialogClosed, this, [dlg] { dlg->deleteLater(); });
    dlg->show();
}

void frmMain::CheckSingleLink(long lngId) {
    // One checker is reused for further single checks until it reports RunFinished and deletes
    // itself.
    if (!m_singleCheck) {
        m_singleCheck = new clsCheckLinks(this);
        connect(m_singleCheck, &clsCheckLinks::Progress, this,
                [this](int checked, int total, const QString& url, long status, long id, const QString&) {
                    // Progress is forwarded to the tree's commands without its last text argument.
                    ctlBaumstruktur->Commands().cCheckLinks_Progress(checked, total, url, status, id);
                });
        // The checker of single checks lives until it has reported every link and fetched the
        // site icons they called for.
        connect(m_singleCheck, &clsCheckLinks::RunFinished, m_singleCheck, &QObject::deleteLater);
        connect(m_singleCheck, &clsCheckLinks::NeedToReloadStruct, this, [this] { m_blnNeedToReloadStruct = true; });
    }
    m_singleCheck->CheckLink(lngId);
}

void frmMain::ShowModifiedDocuments() {
    // An open window is only raised. It deletes itself on close, so the next call makes a new one.
    if (m_modifiedDocuments) {
        m_modifiedDocuments->raise();
        m_modifiedDocuments->activateWindow();
        return;
    }
    auto* dlg = new frmModifiedDocuments(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    m_modifiedDocuments = dlg;
    dlg->show();
}

// --- edit panel --------------------------------------------------------------------------------

clsBookmark* frmMain::Record() const {
    // Null once the destructor has cleared ctlBaumstruktur.
    return ctlBaumstruktur ? ctlBaumstruktur->lkhSelectedBookmark() : nullptr;
}

// With a record, the fields are filled under m_filling and the record counts as unchanged. Without
// one, the fields keep their text. Enabling follows SelectedId, and the address field is on only
// for a bookmark, not for a folder.
void frmMain::FillEditPanel() {
    clsBookmark* record = Record();
    const bool hasRecord = record && record->lngId() != 0;
    if (hasRecord) {
        ++m_filling;
        txtEditTitel->setText(record->strTitel());
        txtEditURL->setText(record->strURL());
        // Long texts show their beginning, where titles and addresses differ.
        txtEditTitel->setCursorPosition(0);
        txtEditURL->setCursorPosition(0);
        const int rating = record->intBewertung();
        // A rating outside the list is shown as index 0; for example 7 shows "(nicht bewertet)".
        cboBewertung->setCurrentIndex(rating >= 0 && rating < cboBewertung->count() ? rating : 0);
        txtEditBeschreibung->setPlainText(record->strBeschreibung());
        txtEditStichworte->setPlainText(record->strStichworte());
        record->setChanged(false);
        --m_filling;
    }
    const bool on = ctlBaumstruktur->SelectedId() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{fraSelectedEntry, lblTitel, txtEditTitel, lblBewertung,
                                                      cboBewertung, lblBeschreibung, txtEditBeschreibung, lblStichworte,
                                                      txtEditStichworte, cmdUpdate})
        w->setEnabled(on);
    const bool url = on && hasRecord && !record->blnFolder();
    lblURL->setEnabled(url);
    txtEditURL->setEnabled(url);
}

// Writes one field into the selected record. It does nothing while code fills the fields or when
// no entry is selected.
void frmMain::ValidateField(QWidget* field) {
    clsBookmark* record = Record();
    if (m_filling > 0 || !record || record->lngId() == 0)
        return;
    if (field == txtEditTitel) {
        // An entry without a title cannot be seen in the tree and is lost on every export.
        if (txtEditTitel->text().trimmed().isEmpty()) {
            RestoreField(txtEditTitel);
            cErrors->ErrorMsg(clsBaumstrukt::EmptyTitleText());
            return;
        }
        record->setStrTitel(txtEditTitel->text());
    } else if (field == txtEditURL) {
        // The address field is off for folders, and then nothing is written from it.
        if (!txtEditURL->isEnabled())
            return;
        record->setStrURL(txtEditURL->text());
        // The field then shows the address as the record holds it after the setter.
        ++m_filling;
        txtEditURL->setText(record->strURL());
        --m_filling;
    } else if (field == cboBewertung) {
        // A combo box without a current item gives -1, which is stored as 0.
        record->setIntBewertung(std::max(cboBewertung->currentIndex(), 0));
    } else if (field == txtEditBeschreibung) {
        record->setStrBeschreibung(txtEditBeschreibung->toPlainText());
    } else if (field == txtEditStichworte) {
        record->setStrStichworte(txtEditStichworte->toPlainText());
    }
}

// Puts the stored value back and selects it, under m_filling so that nothing is written back.
void frmMain::RestoreField(QWidget* field) {
    clsBookmark* record = Record();
    if (!record || record->lngId() == 0)
        return;
    ++m_filling;
    if (field == txtEditTitel) {
        txtEditTitel->setText(record->strTitel());
        txtEditTitel->selectAll();
    } else if (field == txtEditURL) {
        txtEditURL->setText(record->strURL());
        txtEditURL->selectAll();
    } else if (field == cboBewertung) {
        const int rating = record->intBewertung();
        cboBewertung->setCurrentIndex(rating >= 0 && rating < cboBewertung->count() ? rating : 0);
    } else if (field == txtEditBeschreibung) {
        txtEditBeschreibung->setPlainText(record->strBeschreibung());
        txtEditBeschreibung->selectAll();
    } else if (field == txtEditStichworte) {
        txtEditStichworte->setPlainText(record->strStichworte());
        txtEditStichworte->selectAll();
    }
    --m_filling;
}

void frmMain::CommitFocusedField() {
    // Only the field that has the focus is written, since the others were written when the focus
    // left them.
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* field : std::initializer_list<QWidget*>{txtEditTitel, txtEditURL, cboBewertung, txtEditBeschreibung,
                                                          txtEditStichworte})
        if (focus == field)
            ValidateField(field);
}

void frmMain::cmdUpdate_Click() {
    // Taking the focus validates the field being left.
    CommitFocusedField();
    // The button takes the focus. The five fields are then written in a fixed order before the
    // record is saved as one undo step.
    cmdUpdate->setFocus();
    for (QWidget* field : std::initializer_list<QWidget*>{txtEditTitel, txtEditURL, cboBewertung, txtEditBeschreibung,
                                                          txtEditStichworte})
        ValidateField(field);
    if (clsBookmark* record = Record(); record && record->lngId() != 0) {
        try {
            clsUndoStep step(m_store.get(), QStringLiteral("Bearbeiten"));
            record->Save();
            step.Commit();
        } catch (const DbError& e) {
            // Gone (another program deleted it): nothing left to save it to. Otherwise the edit
            // stays pending and the tree shows what the store holds.
            if (e.number() != DbErr::ItemNotFound)
                throw;
            record->setChanged(false);
            cErrors->ShowError(e);
            ctlBaumstruktur->LoadTree();
        }
    }
    // The focus goes back to the tree after saving, also after a failed save.
    ctlBaumstruktur->Treeview()->setFocus();
}

// Content resizes lay the parts out, the bar is dragged with the left button, and the panel fields
// get the focus and key handling.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content) {
        // No layout while minimized; the resize after restoring lays the parts out.
        if (event->type() == QEvent::Resize && !isMinimized())
            LayoutContent();
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == picSplitter) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                m_splitterDragging = true;
                picSplitter->setBackgroundRole(QPalette::Highlight);
                // The press is consumed, and the bar is highlighted for as long as the drag lasts.
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (m_splitterDragging && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
                // The mouse position is mapped into content coordinates, which DragSplitterTo
                // expects.
                const QPoint p = picSplitter->mapTo(m_content, static_cast<QMouseEvent*>(event)->position().toPoint());
                DragSplitterTo(p.x());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            m_splitterDragging = false;
            picSplitter->setBackgroundRole(QPalette::Button);
            // A release always ends the drag, even when no press was seen.
            return true;
        default:
            break;
        }
        return QMainWindow::eventFilter(watched, event);
    }

    auto* field = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::FocusOut:
        // A popup (the rating list, a context menu) does not leave the field.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            cErrors->Guard([&] { ValidateField(field); });
        break;
    case QEvent::FocusIn:
        // The two single-line fields select their text at once. The multi-line fields select a
        // pass of the event loop later, after their own focus-in handling.
        if (watched == txtEditTitel || watched == txtEditURL)
            SelectAllText(static_cast<QLineEdit*>(watched));
        else if (auto* text = qobject_cast<QPlainTextEdit*>(watched))
            QTimer::singleShot(0, text, [text] { text->selectAll(); });
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // While the rating list is open, Escape is left to close the list.
            if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->view()->isVisible())
                break;
            RestoreField(field);
            return true;
        }
        // The save button is the window's default button while these three have the focus.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && key->modifiers() == Qt::NoModifier &&
            (watched == txtEditTitel || watched == txtEditURL || watched == cboBewertung)) {
            if (cmdUpdate->isEnabled())
                cmdUpdate->click();
            // Enter is consumed even when the button is off, so it never reaches the field.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- splitter and layout -----------------------------------------------------------------------

void frmMain::DragSplitterTo(int x) {
    // The bar's x is taken 30 twips (in pixels) left of the mouse. It is rejected at or beyond
    // either limit: more than kSplitterMinLeft twips from the left edge and less than
    // kSplitterMinRight twips from the right edge. The distance kept is the one from the right
    // edge, in twips.
    const int width = m_content->width();
    const int newX = x - 30 / kTwips;
    if (newX * kTwips <= kSplitterMinLeft || newX * kTwips >= width * kTwips - kSplitterMinRight)
        return;
    m_splitterX = newX;
    m_intSplitter = (width - newX) * kTwips;
    LayoutContent();
}

// The saved distance from the right edge wins when it fits. Otherwise the current x stays if it
// fits. Otherwise x is clamped between the limits, and std::max keeps the upper limit at or above
// the lower one when the window is narrower than both together.
void frmMain::LayoutContent() {
    const int width = m_content->width();
    const int height = m_content->height();
    if (width <= 0 || height <= 0)
        return;
    const int wanted = width - m_intSplitter / kTwips;
    const auto fits = [width](int x) {
        return x * kTwips > kSplitterMinLeft && x * kTwips <= width * kTwips - kSplitterMinRight;
    };
    if (fits(wanted))
        m_splitterX = wanted;
    else if (!fits(m_splitterX))
        // A bar left outside a window that shrank is brought back within the limits.
        m_splitterX = std::clamp(wanted, kSplitterMinLeft / kTwips + 1,
                                 std::max(kSplitterMinLeft / kTwips + 1, width - kSplitterMinRight / kTwips));
    // Worked out again from the bar's actual place, so that the saved value is the one shown.
    m_intSplitter = (width - m_splitterX) * kTwips;

    const int inner = height - 2 * kMargin;
    picSplitter->setGeometry(m_splitterX, kMargin, kSplitterWidth, inner);
    const int panelX = m_splitterX + kSplitterWidth;
    // Widths never go below 0 in a very narrow window.
    fraSelectedEntry->setGeometry(panelX, kMargin, std::max(width - panelX - kMargin, 0), inner);
    ctlBaumstruktur->setGeometry(kMargin, kMargin, std::max(m_splitterX - kMargin, 0), inner);
    // The filter is placed above the tree once the tree has its new geometry.
    txtFilter->PlaceAbove();
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Only the normal state is recorded, so the maximized size is never saved as the placement.
    if (windowState() == Qt::WindowNoState)
        m_lastNormal = QRect(pos(), size());
}

void frmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (windowState() == Qt::WindowNoState)
        m_lastNormal = QRect(pos(), size());
}
