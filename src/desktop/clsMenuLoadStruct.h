#pragma once
// The bookmark menu of the tray icon: three window commands and the open store's tree, built
// folder by folder as the user opens the submenus. This object decides what the menu holds and
// what a chosen item does; the window that owns the icon (frmSysTrayIconMenu) only mirrors the
// items into a real menu and reports clicks, double clicks and opening submenus back here, so the
// whole menu can be built and driven without a tray or a display.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class clsDbDatabase;

// One item of the menu. Indexes are 1-based in the order items were added; the parent index 0 is
// the top level.
struct TrayMenuItem {
    QString strCaption;
    QString strKey;
    long lngItemData = 0;
    int lngParentIndex = 0;
    // 0 "icon", 1 "folder", 2 "file", -1 none.
    int lngIconIndex = -1;
    bool bChecked = false;
    bool bEnabled = true;
    bool bDefault = false;
    bool bCheckable = false;
    // The host key of the bookmark's site icon in the site icon cache; "" for the generic icon.
    QString strSiteIcon;
    bool IsSeparator() const { return strKey.isEmpty(); }
};

// What the menu asks of the program's windows. The main window fills it; an empty member is a
// command that does nothing (and a question answered with false).
struct TrayMenuHooks {
    std::function<bool()> mainWindowVisible;
    std::function<bool()> docked;
    std::function<void()> restoreWindow;
    std::function<void()> hideMainWindow;
    std::function<void()> toggleDocked;
    // Ends the program as the main window's own "Beenden" does.
    std::function<void()> quit;
    std::function<void(long lngId)> openBookmark;
    // The folder shown and selected in the main window (for a folder cut short in the menu).
    std::function<void(long lngId)> showFolder;
};

// The window that owns the icon and the real menu.
class TrayIconWindow {
public:
    virtual ~TrayIconWindow() = default;
    virtual void ShowIcon() = 0;
    virtual void HideIcon() = 0;
    // Shown in a notification area that exists (false where the desktop has none).
    virtual bool IconShown() const = 0;
    virtual void setToolTip(const QString& strText) = 0;
};

class clsMenuLoadStruct : public QObject {
    Q_OBJECT
public:
    clsMenuLoadStruct() = default;

    static constexpr int kMaxCaption = 50;
    // A menu holds at most this many items, its commands included; a folder with more entries
    // shows as many as fit and then one item that opens the main window at that folder. The
    // window that shows the menu sets how many fit one column of its screen: a menu of more
    // wraps into columns that run off the screen and hide the menu they came from. The default
    // holds where no screen tells.
    static constexpr int kDefaultMaxEntries = 500;
    int intMaxEntries() const { return m_intMaxEntries; }
    void setIntMaxEntries(int v) { m_intMaxEntries = v; }

    TrayMenuHooks& Hooks() { return m_hooks; }
    // The store the menu shows; by default the open store (MainStore()).
    void setDatabaseSource(std::function<clsDbDatabase*()> source) { m_dbSource = std::move(source); }

    // Takes the window that owns the icon (once per run); it stays the caller's.
    void PutToTNA(TrayIconWindow* window);
    TrayIconWindow* Window() const { return m_window; }
    bool blnCreated() const { return m_window != nullptr; }
    void ShowTNAIcon();
    void HideTNAIcon();
    // The icon is there for the user to click: without it nothing can live on in the tray.
    bool TNAIconShown() const;

    // Rebuilds the menu for a right click on the icon (only while the tray icon is in use).
    void LoadTree();
    void ClearMenu();
    // Adds an item; a key that is already in the menu adds nothing and gives its index.
    int AddMenuItem(const QString& sCaption, const QString& sKey, bool bDefault = false, long lItemData = 0,
                    int lParentIndex = 0, int lIconIndex = -1, bool bChecked = false, bool bEnabled = true,
                    const QString& sSiteIcon = QString());
    void ChangeTitle(const QString& sKey, const QString& sNewCaption);

    // The menu as it stands.
    const QList<TrayMenuItem>& Items() const { return m_items; }
    const TrayMenuItem* Item(int lIndex) const;
    int FindKey(const QString& sKey) const { return m_keys.value(sKey, 0); }
    // Indexes of the items whose parent is lParentIndex, in menu order.
    QList<int> ChildrenOf(int lParentIndex) const;
    // Changes whenever the menu is cleared: an index from an older build means nothing now.
    quint64 lngGeneration() const { return m_lngGeneration; }

    // Events of the icon's window. The generation is the one the window built its items in; an
    // item of a menu that was dropped meanwhile (another store opened) does nothing.
    void MenuOpened(quint64 generation, int lIndex, const QString& sKey);
    void MenuClick(quint64 generation, int lIndex, const QString& sKey);
    void SysTrayDoubleClick();
    // The open store was closed or replaced: the items of the old one are dropped.
    void StoreChanged();

    // The caption as the menu shows it: control characters as blanks, cut at 50 characters with
    // " ...", "&" doubled so that it shows as itself.
    static QString MenuCaption(const QString& strTitle);

    static QString KeyRestore() { return QStringLiteral("restore"); }
    static QString KeyDock() { return QStringLiteral("dock"); }
    static QString KeyEnd() { return QStringLiteral("end"); }
    // The last item of a folder cut short, and its caption.
    static QString MoreCaption() { return QStringLiteral("… weitere Einträge im Hauptfenster"); }
    static QString MoreKey(long lngFolder) { return QStringLiteral("mo_") + QString::number(lngFolder); }

Q_SIGNALS:
    // The window mirrors these into its menu.
    void ItemAdded(int lIndex);
    void ItemChanged(int lIndex);
    void Cleared();

private:
    void LoadFolder(clsDbDatabase* db, long lngFolder, int lParentIndex, int intLevels, bool blnFirstOnly);
    clsDbDatabase* Database() const;
    bool Ask(const std::function<bool()>& question) const { return question && question(); }

    TrayMenuHooks m_hooks;
    std::function<clsDbDatabase*()> m_dbSource;
    TrayIconWindow* m_window = nullptr;
    QList<TrayMenuItem> m_items;
    QHash<QString, int> m_keys;
    quint64 m_lngGeneration = 1;
    int m_intMaxEntries = kDefaultMaxEntries;
};
