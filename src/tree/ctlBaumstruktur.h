#pragma once
// ctlBaumstruktur — the one tree widget of the program. It shows a store's folders and
// bookmarks level by level, keeps the record of the selected entry, renames in place, moves
// entries by dragging, takes links and files dropped from other programs and reaches every tree
// command through its context menu and keys. The logic lives in clsBaumstrukturCore; this class
// shows it and forwards the widget's events.
//
// Embedding:
//   auto* tree = new ctlBaumstruktur(this);
//   tree->setObjectName("ctlBaumstruktur");     // the member name in the window
//   tree->setShowOnlyFolders(true);               // pickers: folders only
//   tree->setUseGlobalDB(false);                  // a store of its own:
//   tree->setStrFilename(path);                   //   opened by LoadTree
//   tree->Hooks().fnMoveDialog = ...;             // dialogs that other windows provide
//   connect(tree, &ctlBaumstruktur::SelectionChange, ...);
//   tree->LoadTree();
// With UseGlobalDB (the default) the tree shows MainStore(); open and close that store in the
// window and call LoadTree afterwards. Drops from other programs are handled by the control
// itself (links, Internet shortcuts, bookmark files, other files as links); OLEDragDrop then
// tells the window what was dropped.

#include "tree/BaumstrukturView.h"
#include "tree/clsBaumstrukturCore.h"

#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class ctlBaumstruktur : public QWidget, public BaumstrukturView {
    Q_OBJECT
public:
    explicit ctlBaumstruktur(QWidget* parent = nullptr);
    ~ctlBaumstruktur() override;

    // The inner tree view and the widget-free half with the loader and the commands.
    QTreeWidget* Treeview() const { return trvBaumstruktur; }
    clsBaumstrukturCore& Core() { return *m_core; }
    clsBaumstrukt& Commands() { return m_core->Commands(); }
    clsBaumstruktLoadStruct& Loader() { return m_core->Loader(); }
    BaumstrukturHooks& Hooks() { return m_core->Hooks(); }

    // Design-time flags (set them before LoadTree).
    bool ShowOnlyFolders() const { return m_core->ShowOnlyFolders(); }
    void setShowOnlyFolders(bool v);
    bool ShowTrash() const { return m_core->ShowTrash(); }
    void setShowTrash(bool v) { m_core->setShowTrash(v); }
    bool UseGlobalDB() const { return m_core->UseGlobalDB(); }
    void setUseGlobalDB(bool v) { m_core->setUseGlobalDB(v); }
    // One click opens a bookmark or toggles a folder.
    bool SingleClick() const { return m_blnSingleClick; }
    void setSingleClick(bool v) { m_blnSingleClick = v; }

    clsDbDatabase* db() const { return m_core->db(); }
    clsStore* Store() const { return m_core->Store(); }
    QString strFilename() const { return m_core->strFilename(); }
    void setStrFilename(const QString& v) { m_core->setStrFilename(v); }
    QString strPassword() const { return m_core->strPassword(); }
    void setStrPassword(const QString& v) { m_core->setStrPassword(v); }

    // Record of the selected entry (id 0 when none) and the entry clipboard (null when empty).
    clsBookmark* lkhSelectedBookmark() const { return m_core->lkhSelectedBookmark(); }
    clsBookmark* lkhClipboard() const { return m_core->lkhClipboard(); }
    void setLkhClipboard(std::unique_ptr<clsBookmark> record) { m_core->setLkhClipboard(std::move(record)); }

    long SelectedId() const { return m_core->SelectedId(); }
    long SelectedNode() const { return m_core->SelectedNode(); }
    long SelectedFolder(bool blnDefaultValue) const { return m_core->SelectedFolder(blnDefaultValue); }

    QString SetParent(const QString& strNodeKey, long lngNewFolder, bool blnSelectNewFolder) {
        return m_core->SetParent(strNodeKey, lngNewFolder, blnSelectNewFolder);
    }
    bool LoadTree();
    void InitLanguage();
    void NewBookmark(const QString& strURL, long lngParent, const QString& strTitle);
    void GiveStruct(long lngParent, int intAnzEbenen, bool blnDoNotDelete) {
        m_core->GiveStruct(lngParent, intAnzEbenen, blnDoNotDelete);
    }
    void CallNodeClick() { m_core->CallNodeClick(); }
    void HideFromTree(long lngId) { m_core->HideFromTree(lngId); }
    void SelectEntry(long lngId);
    bool ItemExistsInTreeview(const QString& strKey) const { return m_core->ItemExistsInTreeview(strKey); }
    // The item of a node key, null when not shown.
    QTreeWidgetItem* Item(const QString& strKey) const { return m_items.value(strKey); }
    static QString KeyOfItem(const QTreeWidgetItem* item);
    // True while a label is open for renaming.
    bool LabelEditing() const;
    // True while an entry is being dragged inside the tree.
    bool Dragging() const { return !m_strDragKey.isEmpty(); }

    // Ctrl+V with addresses on the clipboard and no entry the tree copied there: one bookmark
    // per address in the selected folder, its page's title fetched when "Titel holen" is on.
    // False when the clipboard is the tree's own copy or holds no line at all.
    bool PasteAddresses();
    // Hands entries to the system's drag and drop as addresses (a drag that left the window).
    void StartExternalDrag(const QList<long>& ids);
    // Takes the data of a drag out of the window instead of the system (tests).
    std::function<void(QMimeData*)> fnExternalDrag;
    // Fetches the titles of pasted addresses; created on first use.
    class clsTitleFetcher* TitleFetcher();

    // BaumstrukturView.
    bool HasNode(const QString& strKey) const override { return m_items.contains(strKey); }
    bool AddNode(const QString& strParentKey, const QString& strKey, const QString& strText,
                 const QString& strIcon) override;
    void RemoveNode(const QString& strKey) override;
    void RemoveChildren(const QString& strKey) override;
    void Clear() override;
    int NodeCount() const override { return int(m_items.size()); }
    QString FirstKey() const override;
    QString ParentKey(const QString& strKey) const override;
    int ChildCount(const QString& strKey) const override;
    QString NodeText(const QString& strKey) const override;
    void SetNodeText(const QString& strKey, const QString& strText) override;
    QString NodeIcon(const QString& strKey) const override;
    void SetNodeIcon(const QString& strKey, const QString& strIcon) override;
    void SetNodeColor(const QString& strKey, qint64 lngColor) override;
    void ResetNodeColor(const QString& strKey) override;
    QString SelectedKey() const override;
    void SelectNode(const QString& strKey) override;
    void ExpandNode(const QString& strKey) override;
    void CollapseNode(const QString& strKey) override;
    bool IsExpanded(const QString& strKey) const override;
    QStringList ExpandedKeys() const override;
    void MoveNodeBefore(const QString& strKey, const QString& strBeforeKey) override;
    void LetEventsRun() override;
    void BeginUpdate() override { ++m_updating; }
    void EndUpdate() override;
    void StartLabelEdit(const QString& strKey) override;
    // Shows the context menu beside the selected node (the keyboard's way; non-blocking).
    void ShowPopupMenu() override;
    // Shows the context menu for the selected node at a point on the screen.
    void ShowPopupMenuAt(const QPoint& globalPos);
    QString ClipboardText() override;
    void SetClipboardText(const QString& strText) override;
    QStringList SelectedKeys() const override;
    void SelectNodes(const QStringList& keys) override;

    // The icons of the image list by key ("folder_c", "folder_o", "trash_empty", ...).
    static QIcon IconForKey(const QString& strIcon);

    // Children, in member order of the form.
    QTreeWidget* trvBaumstruktur = nullptr;
    QMenu* mnuPopup = nullptr;
    QAction* mnuPÖffnen = nullptr;
    QMenu* mnuPÖffnenMit = nullptr;
    QAction* mnuPÖmStandardBrowser = nullptr;
    QAction* mnuPÖmInternetExplorer = nullptr;
    QAction* mnuPÖmNetscapeCommunicator = nullptr;
    QAction* mnuPÖmOpera = nullptr;
    QAction* mnuPAlleÖffnen = nullptr;
    QAction* mnuPTrenn1 = nullptr;
    QAction* mnuPNeuerBookmark = nullptr;
    QAction* mnuPNeuerOrdner = nullptr;
    QAction* mnuPTrenn2 = nullptr;
    QAction* mnuPLöschen = nullptr;
    QAction* mnuPLeeren = nullptr;
    QAction* mnuPUmbenennen = nullptr;
    QAction* mnuPKopieren = nullptr;
    QAction* mnuPAusschneiden = nullptr;
    QAction* mnuPEinfügen = nullptr;
    QAction* mnuPVerschieben = nullptr;
    QAction* mnuPTrenn3 = nullptr;
    QAction* mnuPCheckLink = nullptr;
    QAction* mnuPSendMail = nullptr;
    QAction* mnuPTrenn4 = nullptr;
    QAction* mnuPResetHTTPStatus = nullptr;
    QAction* mnuPEigenschaften = nullptr;
    QTimer* tmrAutoScroll = nullptr;
    QTimer* tmrAutoExpand = nullptr;

    static constexpr int kAutoScrollMargin = 32;

Q_SIGNALS:
    void SelectionChange();
    void Changed();
    // Data from another program was dropped on the tree (after the control added it).
    void OLEDragDrop(const QMimeData* data, Qt::DropAction Effect, Qt::MouseButtons Button, Qt::KeyboardModifiers Shift,
                     int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Busy;
    class LabelDelegate;
    friend class LabelDelegate;

    void BuildMenu();
    QAction* MenuAction(QMenu* menu, const char* name);
    void RunCommand(const std::function<void()>& command, bool blnRaiseChanged);
    QTreeWidgetItem* ItemAt(const QPoint& viewportPos) const;
    bool OnKeyPress(QKeyEvent* event);
    bool OnMouse(QEvent* event);
    bool OnExternalDrop(QEvent* event);
    void OnCurrentItemChanged();
    void OnLabelEdited(const QString& strKey, const QString& strText);
    void OnLabelEditCancelled();
    void ForgetSubtree(QTreeWidgetItem* item);
    // Adds the nodes collected during an update to their parents, one batch per parent.
    void Flush();

    // Ctrl+click and Shift+click select several nodes; the current node (the one the edit panel
    // shows) stays. True when the press was taken for that.
    bool SelectWithModifiers(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers);
    bool m_blnPressTaken = false;

    // Dragging inside the tree.
    bool TryStartDrag(const QPoint& viewportPos);
    void TrackDrag(const QPoint& viewportPos);
    void EndDrag(bool blnDrop);
    void SetDropHighlight(QTreeWidgetItem* item);
    void AutoExpandTimeout();
    void AutoScrollTick();
    bool NearEdges(const QPoint& viewportPos, bool blnScroll);

    std::unique_ptr<clsBaumstrukturCore> m_core;
    QHash<QString, QTreeWidgetItem*> m_items;
    bool m_blnSingleClick = false;
    int m_updating = 0;
    // Nodes created during an update, not yet in the tree: per parent (null: top level).
    QList<QPair<QTreeWidgetItem*, QList<QTreeWidgetItem*>>> m_pending;
    QHash<QTreeWidgetItem*, qsizetype> m_pendingIndex;
    QHash<const QTreeWidgetItem*, QTreeWidgetItem*> m_pendingParent;
    int m_programmatic = 0;
    QPointer<QWidget> m_labelEditor;

    // Drag state.
    Qt::MouseButton m_armedButton = Qt::NoButton;
    QPoint m_pressPos;
    QString m_strArmedKey;
    // The moving end of a range widened with Shift+Up/Down.
    QString m_strShiftEnd;
    // Items are addressed by key: a reload during the drag may replace them.
    QString m_strDragKey;
    QString m_strDropKey;
    QString m_strLastHoverKey;
    QLabel* m_dragImage = nullptr;
    QPoint m_dragHotspot;
    QPoint m_lastDragPos;
    class clsTitleFetcher* m_titleFetcher = nullptr;
};
