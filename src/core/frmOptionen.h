#pragma once
// The options dialog. Every control writes into cSettings as it changes; OK writes the
// settings to the store, Cancel (and closing the window) reloads them from it, so nothing the
// user tried survives a cancel. Widgets carry their member name as objectName; members that
// are arrays get "_" and the index ("cboSortBaumstruktKey_1").

#include <QColor>
#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class clsSettingsShortcut;

class frmOptionen : public QDialog {
    Q_OBJECT
public:
    explicit frmOptionen(QWidget* parent = nullptr);
    ~frmOptionen() override;

    // True once a sort setting changed; after OK the main window reloads its tree.
    bool to_reload_struct() const { return m_to_reload_struct; }

    // Shows the page of a category key ("misc", "browser", ... "mail"); unknown keys show page 0.
    void ShowCategory(const QString& strKey);
    static int PageForCategory(const QString& strKey);

    // Whether global shortcuts can work on this desktop; the main window tells, once it has
    // asked the desktop.
    static bool GlobalShortcutsAvailable();
    static void setGlobalShortcutsAvailable(bool blnAvailable);

    // The modal pickers. Tests replace them; the defaults open the platform's dialogs.
    // PickColor gets the colour to preset (none for the button-face colour) and gives
    // nothing when cancelled; PickFile and PickFolder give "" when cancelled.
    std::function<std::optional<QColor>(const std::optional<QColor>& preset)> PickColor;
    std::function<QString(const QString& strFilter, const QString& strStart)> PickFile;
    std::function<QString(const QString& strPrompt, const QString& strStart)> PickFolder;

    QTreeWidget* lstCategories = nullptr;
    QStackedWidget* stkOptions = nullptr;
    std::array<QWidget*, 9> fraOptions{};

    // Page 0, general
    QGroupBox* fraAllgemeinVerschiedenes = nullptr;
    QCheckBox* chkAllgemeinShowInTray = nullptr;
    QCheckBox* chkAllgemeinCloseToTray = nullptr;
    QCheckBox* chkAllgemeinUseTrash = nullptr;
    // Shown where the desktop has no notification area.
    QLabel* lblAllgemeinNoTray = nullptr;
    QGroupBox* fraAllgemeinStart = nullptr;
    QCheckBox* chkAllgemeinAutostart = nullptr;
    QCheckBox* chkAllgemeinNurEinmalStarten = nullptr;
    QCheckBox* chkAllgemeinReopenDB = nullptr;
    QGroupBox* fraAllgemeinAutoUpdate = nullptr;
    QCheckBox* chkAllgemeinAutoUpdate = nullptr;
    QLabel* lblBezAllgemeinAutoUpdate1 = nullptr;
    QLineEdit* txtAllgemeinAutoUpdate = nullptr;
    QLabel* lblBezAllgemeinAutoUpdate2 = nullptr;
    QPushButton* cmdAllgmeinAutoUpdateCheckNow = nullptr;
    QGroupBox* fraAllgemeinPfade = nullptr;
    QLabel* lblBezAllgemeinPfadeStandard = nullptr;
    QLineEdit* txtAllgemeinPfadeStandard = nullptr;
    QPushButton* cmdAllgemeinPfadeStandard = nullptr;

    // Page 1, browser
    QGroupBox* fraBrowserStarteURLMit = nullptr;
    QRadioButton* optBrowserStarteMitStandardbrowser = nullptr;
    QRadioButton* optBrowserStarteMitInternetExplorer = nullptr;
    QRadioButton* optBrowserStarteMitNetscape = nullptr;
    QRadioButton* optBrowserStarteMitOpera = nullptr;
    QGroupBox* fraBrowserURLÖffnen = nullptr;
    QCheckBox* chkBrowserUseNewWindow = nullptr;
    QCheckBox* chkBrowserMaximizeBrowser = nullptr;
    QGroupBox* fraBrowserInstallierte = nullptr;
    QLabel* lblBezBrowserInstallierteInternetExplorer = nullptr;
    QLineEdit* txtBrowserInstallierteInternetExplorer = nullptr;
    QPushButton* cmdBrowserInstallierteInternetExplorer = nullptr;
    QLabel* lblBezBrowserInstallierteNetscape = nullptr;
    QLineEdit* txtBrowserInstallierteNetscape = nullptr;
    QPushButton* cmdBrowserInstallierteNetscape = nullptr;
    QLabel* lblBezBrowserInstallierteOpera = nullptr;
    QLineEdit* txtBrowserInstallierteOpera = nullptr;
    QPushButton* cmdBrowserInstallierteOpera = nullptr;

    // Page 2, adding bookmarks
    QCheckBox* chkAddBookmarksGlobalKeys = nullptr;
    QGroupBox* fraAddBookmarksGlobalKeys = nullptr;
    QLabel* lblBezAddBookmarksGlobalKeysAktion = nullptr;
    QComboBox* cboAddBookmarksGlobalKeysAktion = nullptr;
    QCheckBox* chkAddBookmarksGlobalKeysAktiv = nullptr;
    QLabel* lblBezAddBookmarksGlobalKeysShortcut = nullptr;
    QLineEdit* txtAddBookmarksGlobalKeysShortcut = nullptr;
    QLabel* lblAddBookmarksGlobalKeysWayland = nullptr;
    // Shown where the docked window cannot reserve its screen edge.
    QLabel* lblInterfaceDockingNoEdge = nullptr;
    QCheckBox* chkAddBookmarksWarchClipb = nullptr;
    QCheckBox* chkAddBookmarksFetchTitle = nullptr;

    // Page 3, sorting
    std::array<QGroupBox*, 3> fraSortBaumstruktKey{};
    std::array<QComboBox*, 3> cboSortBaumstruktKey{};
    std::array<QRadioButton*, 3> optSortBaumstruktKeyAsc{};
    std::array<QRadioButton*, 3> optSortBaumstruktKeyDesc{};

    // Page 4, docked window
    QGroupBox* fraInterfaceDocking = nullptr;
    QCheckBox* chkInterfaceDockingAlwaysOnTop = nullptr;
    QCheckBox* chkInterfaceDockingAutohide = nullptr;
    QCheckBox* chkInterfaceDockingSingleClick = nullptr;

    // Page 5, tree view
    QGroupBox* fraInterfaceVIsitedLinks = nullptr;
    QCheckBox* chkInterfaceVisitedHiglight = nullptr;
    QLabel* lblBezInterfaceDays = nullptr;
    QLineEdit* txtInterfaceDays = nullptr;
    QLabel* lblBezInterfaceColor = nullptr;
    QLabel* lblInterfaceColorSample = nullptr;
    QPushButton* cmdInterfaceColor = nullptr;
    QGroupBox* fraTreeviewColorLinks = nullptr;
    std::array<QCheckBox*, 5> chkTreeviewColorLinks{};

    // Page 6, confirmations
    QGroupBox* fraQuestionsQuerys = nullptr;
    QCheckBox* chkQuestionsAskBeforeDeleting = nullptr;
    QCheckBox* chkQuestionsAskWhenDeletingSubitems = nullptr;
    QCheckBox* chkQuestionsAskWhenEmptyRecycleBinOrFolder = nullptr;
    QCheckBox* chkQuestionsAskWhenChanged = nullptr;
    QCheckBox* chkQuestionsAskObZusammenführen = nullptr;
    QCheckBox* chkQuestionsAskBeforeSync = nullptr;
    QGroupBox* fraQuestionsMessages = nullptr;
    QCheckBox* chkMessagesExport = nullptr;
    QCheckBox* chkMessagesImport = nullptr;

    // Page 7, main window
    QGroupBox* fraInterfaceRecent = nullptr;
    QCheckBox* chkInterfaceRecent = nullptr;
    QLabel* lblBezInterfaceRecentCount = nullptr;
    QLineEdit* txtInterfaceRecentCount = nullptr;
    QGroupBox* fraHauptfensterMisc = nullptr;
    QCheckBox* chkHauptfensterMiscSingleClick = nullptr;
    QLabel* lblBezHauptfensterMiscSaveAsCaption = nullptr;
    QLineEdit* txtHauptfensterMiscSaveAsCaption = nullptr;

    // Page 8, mail
    QGroupBox* fraMailAuthentication = nullptr;
    QCheckBox* chkMailSMTPAuth = nullptr;
    QLabel* lblBezMailSMTPAuthUsername = nullptr;
    QLineEdit* txtMailSMTPAuthUsername = nullptr;
    QLabel* lblBezMailSMTPAuthPassword = nullptr;
    QLineEdit* txtMailSMTPAuthPassword = nullptr;
    QLabel* lblMailSMTPAuthPasswordPlace = nullptr; // says where the password is kept
    QGroupBox* fraMailRecentList = nullptr;
    QCheckBox* chkMailRecentList = nullptr;
    QLabel* lblBezMailRecentListCount = nullptr;
    QLineEdit* txtMailRecentListCount = nullptr;
    // Encrypted connections of FTP, mail and the link checker, and FTP's limits.
    QGroupBox* fraMailConnections = nullptr;
    QLabel* lblBezMailCAFile = nullptr;
    QLineEdit* txtMailCAFile = nullptr;
    QPushButton* cmdMailCAFile = nullptr;
    QCheckBox* chkMailFTPAllowUnencrypted = nullptr;
    QLabel* lblBezMailFTPMaxDownloadMB = nullptr;
    QSpinBox* spnMailFTPMaxDownloadMB = nullptr;

    QPushButton* cmdOK = nullptr;
    QPushButton* cmdAbbrechen = nullptr;

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    // "Jetzt prüfen": the owner runs the update check and shows its outcome.
    void UpdateCheckRequested();
    // OK wrote the settings; with blnReloadStruct the tree must be loaded in the new order.
    void SettingsSaved(bool blnReloadStruct);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    void BuildPages();
    QWidget* BuildPageGeneral();
    QWidget* BuildPageBrowser();
    QWidget* BuildPageAddBookmarks();
    QWidget* BuildPageSort();
    QWidget* BuildPageDocking();
    QWidget* BuildPageTreeview();
    QWidget* BuildPageConfirmations();
    QWidget* BuildPageMainWindow();
    QWidget* BuildPageMail();
    void InitLanguage();
    void ConnectControls();
    void LoadValues();
    void ApplyEnableRules();
    void ShowMailPasswordPlace();

    void StepCategory(int delta);
    void BrowserPathChanged(QLineEdit* box, QRadioButton* option);
    void ShowBrowserSlotNames();
    void BrowseBrowserProgram(QLineEdit* box, const QString& strFilterKey);
    void UpdateNewWindowEnabled();
    void ShowChosenShortcut();
    bool CaptureShortcutKey(QKeyEvent* event);
    void ShortcutModifiersReleased(QKeyEvent* event);
    clsSettingsShortcut* ChosenShortcut() const;
    void SortKeyChanged(int level);
    void SortDirectionChanged(int level);
    void PickHighlightColor();
    void ShowHighlightColor();
    void RatingBoxToggled(int index, bool checked);
    void ShowRatingColor(int index);
    void NumberBoxChanged(QLineEdit* box, const std::function<void(int)>& store, const std::function<int()>& stored);
    void SaveAsCaptionChanged();
    // False (after saying why) when the certificate file box names a file without a certificate.
    bool CheckCAFile();
    void cmdOK_Click();

    bool m_to_reload_struct = false;
    // The shortcut box shows modifiers held so far, not the stored combination.
    bool m_blnShortcutPending = false;
};
