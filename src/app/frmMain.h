#pragma once
// frmMain — the program's window: the tree of the open store on the left, the edit panel of the
// selected entry on the right, a splitter bar between them and the menus that reach every other
// function. It owns the open store (the session every tree that shows it borrows) and the list
// of recently opened stores; its start-up continues the process start and its close ends the
// program.

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <functional>
#include <memory>

struct FtpFetched;
class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class clsBookmark;
class clsCheckLinks;
class clsMainWindowDesktop;
class clsRecent;
class clsRecentMenu;
class clsStore;
class ctlBaumstruktur;
class ctlBaumFilter;
class frmCheckLinks;
class frmDublettenkontrolle;
class frmFind;
class frmMainDocked;
class frmModifiedDocuments;
class frmSysTrayIconMenu;

// One file dialog the window needs. The filter is written as the language table keeps it
// ("Text|*.ext|Text|*.*"). A name of its own: the exchange dialogs' request has other members,
// and two classes of one name in one program break the one-definition rule.
struct MainFileDialogRequest {
    bool blnSave = false;
    QString strTitle;
    QString strFilter;
    QString strStartFolder;
    bool blnOverwritePrompt = false;
};
// Gives the chosen path, "" when cancelled.
using FileDialogFunction = std::function<QString(QWidget* owner, const MainFileDialogRequest& request)>;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Continues the start: opens the store named on the command line, else the one open at the
    // last exit (when reopening is on), shows the window and runs the update check when due.
    void StartUp(const QString& strCommandLine);
    // Opens the user's default store, creating it (and its folder) when it does not exist.
    void OpenDefaultStore();
    // The store path a command line names: one leading and one trailing double quote removed.
    static QString StorePathFromCommandLine(const QString& strCommandLine);

    bool NeedToReloadStruct() const { return m_blnNeedToReloadStruct; }
    void setNeedToReloadStruct(bool v) { m_blnNeedToReloadStruct = v; }

    // Opens a store file in place of the open one; false when the file does not exist or could
    // not be opened (the window is then without a store, restored and visible).
    bool LoadDatabase(const QString& strFilename, const QString& strPassword = QString(), bool blnFTP = false,
                      const QString& strFTPServer = QString(), long lngFTPPort = 21,
                      const QString& strFTPRemoteFile = QString(), const QString& strFTPUsername = QString(),
                      const QString& strFTPPassword = QString(), bool blnNoSync = false);
    void CloseDB(bool blnNoExport = false);
    // Fetches a store from "ftp://server[:port]/path" (the password is asked) and opens it.
    void OpenFromFtpAddress(const QString& strAddress, const QString& strFTPUsername);
    void InitLanguage();
    // Back from the tray or from minimized: the last window state, shown and in front.
    void RestoreWindow();
    // A second start of the program asks for this.
    void ActivateFromOutside() { RestoreWindow(); }
    void setWatchClipboardDisabled(bool blnDisabled);
    // What the activation does: a tree that other windows changed is loaded again.
    void Form_Activate();

    // Docking on or off ("Angedockt"), and what follows when the docked window closes itself.
    void mnuExAngedockt_Click();
    void frmMainDockedinstance_Closed();
    frmMainDocked* DockedWindow() const;
    // The tray icon's window (its menu mirrors cMenuLoadStruct).
    frmSysTrayIconMenu* TrayWindow() const { return m_tray; }

    // Every file dialog of the window goes through here; tests put their answers in its place.
    FileDialogFunction FileDialog;

    clsStore* Store() const { return m_store.get(); }
    clsRecent* Recent() const { return m_recent; }
    // The width left for the edit panel, in twips.
    int SplitterDistance() const { return m_intSplitter; }
    // Moves the splitter bar as a drag with the pointer at x (pixels in the window's content)
    // does: only while the bar stays within its limits.
    void DragSplitterTo(int x);

    // Children, in member order of the window.
    ::ctlBaumstruktur* ctlBaumstruktur = nullptr;
    // The filter box above the tree.
    ctlBaumFilter* txtFilter = nullptr;
    QFrame* picSplitter = nullptr;
    QGroupBox* fraSelectedEntry = nullptr;
    QLabel* lblTitel = nullptr;
    QLineEdit* txtEditTitel = nullptr;
    QLabel* lblURL = nullptr;
    QLineEdit* txtEditURL = nullptr;
    QLabel* lblBewertung = nullptr;
    QComboBox* cboBewertung = nullptr;
    QLabel* lblBeschreibung = nullptr;
    QPlainTextEdit* txtEditBeschreibung = nullptr;
    QLabel* lblStichworte = nullptr;
    QPlainTextEdit* txtEditStichworte = nullptr;
    QPushButton* cmdUpdate = nullptr;

    QMenu* mnuDatei = nullptr;
    QAction* mnuDNeu = nullptr;
    QAction* mnuDÖffnen = nullptr;
    QAction* mnuDSpeichernUnter = nullptr;
    QAction* mnuDSchliessen = nullptr;
    QAction* mnuDTrenn1 = nullptr;
    QMenu* mnuDFTP = nullptr;
    QAction* mnuDFDownload = nullptr;
    QAction* mnuDFUpload = nullptr;
    QAction* mnuDTrenn2 = nullptr;
    QAction* mnuDEigenschaften = nullptr;
    QAction* mnuDPacken = nullptr;
    QAction* mnuDRepairDB = nullptr;
    QAction* mnuDTrenn4 = nullptr;
    QMenu* mnuDImport = nullptr;
    QAction* mnuDIInternetExplorer = nullptr;
    QAction* mnuDINetscape = nullptr;
    QAction* mnuDIOpera = nullptr;
    QAction* mnuDIHTML = nullptr;
    QAction* mnuDILinkhort = nullptr;
    QAction* mnuDIFirefox = nullptr;
    QAction* mnuDIChromium = nullptr;
    QAction* mnuDEChromium = nullptr;
    QMenu* mnuDExport = nullptr;
    QAction* mnuDEInternetExplorer = nullptr;
    QAction* mnuDENetscape = nullptr;
    QAction* mnuDEOpera = nullptr;
    QAction* mnuDEHTML = nullptr;
    QAction* mnuDIXBEL = nullptr;
    QAction* mnuDEXBEL = nullptr;
    QAction* mnuDTrenn5 = nullptr;
    // Shown only while the recent entries are; the entries stand before it.
    QAction* mnuDTrenn3 = nullptr;
    QAction* mnuDBeenden = nullptr;

    QMenu* mnuExtras = nullptr;
    QAction* mnuESuchen = nullptr;
    QAction* mnuEDublettenKontrolle = nullptr;
    QAction* mnuECheckLinks = nullptr;
    QAction* mnuEModifiedDocuments = nullptr;
    QAction* mnuESynchronisieren = nullptr;
    QAction* mnuEKennwortschutz = nullptr;
    QAction* mnuEPapierkorbLeeren = nullptr;
    QAction* mnuExAngedockt = nullptr;
    QAction* mnuEOptionen = nullptr;

    QMenu* mnuHelp = nullptr;
    QMenu* mnuHFeedback = nullptr;
    QAction* mnuHFBug = nullptr;
    QAction* mnuHFSuggestion = nullptr;
    QAction* mnuHInfos = nullptr;

    // The open modeless windows (null while closed).
    frmCheckLinks* CheckLinksWindow() const;
    frmModifiedDocuments* ModifiedDocumentsWindow() const;

    // Store-dependent menu items, enabled only while a store is open.
    QList<QAction*> StoreDependentItems() const { return m_storeItems; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void BuildEditPanel();
    void BuildMenus();
    QAction* Item(QMenu* menu, const char* name, const QKeySequence& shortcut = QKeySequence());
    // Runs a menu command inside the error guard, unless its menu is switched off.
    void On(QAction* action, QMenu* topMenu, std::function<void()> command);
    void ConnectTree();
    void ConnectDesktop();
    void EnableStoreMenus(bool blnEnabled);
    void mnuExtras_AboutToShow();
    void ApplyRecentSettings();
    void UpdateCaption();
    void ShowSaveAsCaption();

    // Store commands.
    void mnuDNeu_Click();
    void mnuDÖffnen_Click();
    void mnuDSpeichernUnter_Click();
    void mnuDPacken_Click();
    void mnuEPapierkorbLeeren_Click();
    void mnuEOptionen_Click();
    void ShowSearch();
    void ShowDuplicates();
    void ShowCheckLinks(long lngFolder);
    // Switches the File, Extras and Help menus off while the window is shown, and on again
    // however it goes: closed, hidden, or deleted.
    void LockMenusWhileShown(QWidget* window);
    void ApplyMenuLocks();
    // Asked before the program ends: the panel's unsaved edit is saved, dropped, or the end is
    // called off (false).
    bool ConfirmQuit();
    void ShowModifiedDocuments();
    void ShowBookmarkProperties(long lngId);
    void CheckSingleLink(long lngId);
    void OpenBookmark(long lngId);
    void SetNodeStatus(const QString& strKey, bool blnNotFound);
    QString AskFileName(const MainFileDialogRequest& request);

    // Steps whose parts come with synchronisation and FTP; until then they do nothing.
    void SyncImportAll();
    void SyncExportAll();
    void OfferFtpUploadAndClose();
    // Uploads until it works or the user has said what becomes of the changes (kept in a file of
    // their choice, or let go); the store stays open all along.
    void SendBackUntilSettled(const FtpFetched& target, const QString& strLocalFile);
    // After a failed upload: false to try again, true once the changes are kept or let go.
    bool SettleUnsentChanges(const QString& strAddress, const QString& strFailure, const QString& strLocalFile);
    void OpenFtpCopy(const FtpFetched& fetched);
    // Only a window whose icon sits in a notification area can live on there when hidden.
    bool TrayIconShown() const;
    void SetUpTray();

    // Edit panel.
    void FillEditPanel();
    void ValidateField(QWidget* field);
    void RestoreField(QWidget* field);
    void CommitFocusedField();
    void cmdUpdate_Click();
    clsBookmark* Record() const;

    // Splitter and layout.
    void LayoutContent();
    void Unload();

    std::unique_ptr<clsStore> m_store;
    // Global shortcuts and the clipboard watcher, switched with the settings.
    std::unique_ptr<clsMainWindowDesktop> m_desktop;
    clsRecent* m_recent = nullptr;
    clsRecentMenu* m_recentMenu = nullptr;
    QWidget* m_content = nullptr;
    QList<QAction*> m_storeItems;
    // Items whose windows are not part of the program yet: shown, never enabled.
    QSet<QAction*> m_unavailable;
    QPointer<frmCheckLinks> m_checkLinks;
    QPointer<frmFind> m_frmFind;
    QPointer<frmDublettenkontrolle> m_frmDubletten;
    QPointer<frmModifiedDocuments> m_modifiedDocuments;
    QPointer<clsCheckLinks> m_singleCheck;
    // The windows that hold the menus switched off.
    QSet<const QObject*> m_menuLocks;
    QPointer<frmMainDocked> m_docked;
    frmSysTrayIconMenu* m_tray = nullptr;
    bool m_blnNeedToReloadStruct = false;
    // The store's data version when the tree was last read; another program's commit changes it.
    qint64 m_lngDataVersion = -1;
    int m_intSplitter = 3000;
    int m_splitterX = -1;
    bool m_splitterDragging = false;
    int m_filling = 0;
    int m_bytLastWindowState = 0;
    QRect m_lastNormal;
    bool m_unloaded = false;
    // Above zero while a store from a server is being left: its upload, the choice after a failure.
    int m_intLeavingFtpStore = 0;

public:
    // Undo and redo in the Extras menu, and how many entries are selected (frmMainUndo.cpp).
    QAction* mnuERückgängig = nullptr;
    QAction* mnuEWiederherstellen = nullptr;
    QLabel* lblSelectionCount = nullptr;

private:
    void BuildUndoMenu();
    void UndoStep(bool blnRedo);
    void ShowSelectionCount();
};
