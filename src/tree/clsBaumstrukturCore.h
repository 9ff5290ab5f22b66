#pragma once
// The widget-free half of the tree control ctlBaumstruktur: which store the tree shows, the
// record of the selected entry, the entry clipboard, the hidden entry, loading and reloading
// levels, moving nodes, the selection handling with its save question, the record events, the
// context-menu layout and what a drop onto the tree does. The widget only forwards its events
// here and shows the nodes through BaumstrukturView, so all of it runs headless in tests.

#include "store/clsBookmark.h"
#include "tree/clsBaumstrukt.h"
#include "tree/clsBaumstruktLoadStruct.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class BaumstrukturView;
class clsDbDatabase;
class clsStore;

// Dialogs and engines that other parts of the program provide. A hook that is not set makes its
// command unavailable: Move is not offered, check-link, send-by-mail and properties show disabled.
struct BaumstrukturHooks {
    // The move dialog for an entry: the chosen target folder, 0 when cancelled.
    std::function<long(long lngId)> fnMoveDialog;
    // The properties dialog of a bookmark, modal.
    std::function<void(long lngId)> fnShowProperties;
    // Checks one bookmark (blnFolder false) or opens the link-check dialog for a folder.
    std::function<void(long lngId, bool blnFolder)> fnCheckLink;
    // The send-links dialog for a bookmark or for the bookmarks directly inside a folder.
    std::function<void(long lngId, bool blnFolder)> fnSendMail;
    // Switches the clipboard watcher off (true) and on again while the tree copies an address.
    std::function<void(bool blnDisabled)> fnWatchClipboardDisabled;
    // Imports a dropped file ("netscape" for .htm, "opera" for .adr) into a folder; true on success.
    std::function<bool(const QString& strFormat, const QString& strPath, long lngFolder)> fnImportFile;
    // The send-links dialog for several entries at once (id, is a folder), in selection order.
    std::function<void(const QList<std::pair<long, bool>>& entries)> fnSendMailEntries;
};

// Visibility, enabled state and caption of one context-menu item.
struct PopupItemState {
    bool blnVisible = false;
    bool blnEnabled = true;
    QString strCaption; // "" keeps the caption set by InitLanguage
};

class clsBaumstrukturCore : public QObject {
    Q_OBJECT
public:
    explicit clsBaumstrukturCore(BaumstrukturView* view, QObject* parent = nullptr);
    ~clsBaumstrukturCore() override;

    BaumstrukturView* Treeview() const { return m_view; }
    clsBaumstruktLoadStruct& Loader() { return *m_loader; }
    clsBaumstrukt& Commands() { return *m_commands; }
    BaumstrukturHooks& Hooks() { return m_hooks; }

    bool ShowOnlyFolders() const { return m_blnShowOnlyFolders; }
    void setShowOnlyFolders(bool v);
    // A tree that only shows folders picks one for its dialog (move, folder chooser, the exchange
    // and search dialogs): it may create and rename folders but never deletes, cuts or pastes.
    bool Chooser() const { return m_blnShowOnlyFolders; }
    bool ShowTrash() const { return m_blnShowTrash; }
    void setShowTrash(bool v) { m_blnShowTrash = v; }
    // True: the tree shows MainStore(); false: it opens strFilename in a store of its own.
    bool UseGlobalDB() const { return m_blnUseGlobalDB; }
    void setUseGlobalDB(bool v) { m_blnUseGlobalDB = v; }
    // The store file of a tree with its own store; reading it gives the open file's name when
    // none was set.
    QString strFilename() const;
    void setStrFilename(const QString& v) { m_strFilename = v; }
    QString strPassword() const { return m_strPassword; }
    void setStrPassword(const QString& v) { m_strPassword = v; }

    // The store this tree works on (may be null) and its open database.
    clsStore* Store() const;
    clsDbDatabase* db() const;

    // Record of the selected entry; a record with id 0 when nothing is selected. Never null.
    clsBookmark* lkhSelectedBookmark() const { return m_selected.get(); }
    // The bookmark last copied or cut in this tree, null when none.
    clsBookmark* lkhClipboard() const { return m_clipboard.get(); }
    void setLkhClipboard(std::unique_ptr<clsBookmark> record) {
        m_clipboard = std::move(record);
        m_lngCutId = 0;
        m_cutIds.clear();
    }
    // The bookmark cut to the clipboard and not pasted yet, 0 when the clipboard holds a copy.
    long lngCutId() const { return m_lngCutId; }
    void setLngCutId(long v) { m_lngCutId = v; }
    // The entry the new-bookmark or new-folder command has just made, while it stays selected;
    // Esc removes it while it still carries its default title.
    long lngJustCreated() const { return m_lngJustCreated; }
    void setLngJustCreated(long v) { m_lngJustCreated = v; }

    long lngExclude() const { return m_lngExclude; }
    // 0 none, 1 folder, 2 bookmark, from the selected node's key.
    int SelectedEntryType() const;
    long SelectedId() const;
    long SelectedNode() const;
    long SelectedFolder(bool blnDefaultValue) const;

    // (Re)loads the whole tree; false when a tree with its own store has no such file.
    bool LoadTree();
    // Reloads one folder's level; unless blnDoNotDelete the shown children are removed first.
    void GiveStruct(long lngParent, int intAnzEbenen, bool blnDoNotDelete);
    // Moves a node under another folder node; returns the node's key when blnSelectNewFolder
    // and the node is shown under its new folder, else "".
    QString SetParent(const QString& strNodeKey, long lngNewFolder, bool blnSelectNewFolder);
    // Moves a node to its place among its shown siblings in the configured order (after it was
    // added to or renamed in a level that is already shown).
    void PlaceNode(const QString& strKey);
    // Removes an entry from this tree for good (later loads skip it with its subtree).
    void HideFromTree(long lngId);
    // Goes to an entry, selects it and runs the selection handling.
    void SelectEntry(long lngId);
    bool ItemExistsInTreeview(const QString& strKey) const;
    // The selection handling: the save question for a changed record, then the selected
    // node's record is read again and SelectionChange raised.
    void CallNodeClick();
    // A bookmark from outside (drop, capture): into lngParent, or the selected folder when that
    // is no entry; a bookmark of the same title in the folder is not added twice.
    void NewBookmark(const QString& strURL, long lngParent, const QString& strTitle);

    // Events of the view.
    void NodeExpanded(const QString& strKey);
    void NodeCollapsed(const QString& strKey);
    // The user finished editing a label; false cancels the edit (the old title stays).
    bool FinishLabelEdit(const QString& strKey, const QString& strNewText);
    // Esc on a just-created entry still carrying its default title removes it for good.
    bool EscapePressed();
    // Whether the dragged node may be dropped onto the target node.
    bool IsValidDropTarget(const QString& strDraggedKey, const QString& strTargetKey) const;
    // Moves the dragged entry into the target's folder; false when nothing moved.
    bool DropEntry(const QString& strDraggedKey, const QString& strTargetKey);
    // The folder a drop from another program goes to: a folder node's id, a bookmark node's
    // folder, 0 for no node.
    long DropTargetFolder(const QString& strKeyUnderPoint) const;
    void DropText(const QString& strText, long lngTargetFolder);
    void DropFiles(const QStringList& paths, long lngTargetFolder);

    // The context menu for the selected node, by item name (mnuPÖffnen ... mnuPTrenn4).
    QHash<QString, PopupItemState> PopupMenuState() const;
    static QStringList PopupItemNames();

    // The visit colour on a node at once, when the visit highlight is on.
    void MarkVisited(const QString& strKey);

    // Several entries (clsBaumstruktMulti.cpp). Dragging one node of a selection of several moves
    // all of them; false when nothing moved.
    bool DropEntries(const QStringList& draggedKeys, const QString& strTargetKey);
    // Entries cut to the clipboard together, waiting for the paste.
    QList<long> CutIds() const { return m_cutIds; }
    void setCutIds(const QList<long>& ids) { m_cutIds = ids; }
    // Undo (or redo) of the store's last step: a pending edit of the selected entry is saved or
    // dropped first (the save question), then the tree is read again with the step's first
    // entry selected. false when there was nothing to do or the step was refused.
    bool UndoStep(bool blnRedo);
    // True while the view shows a filtered tree: opening a folder then shows what the filter
    // put there instead of loading its level. A load of the whole tree ends it.
    bool FilterShown() const { return m_blnFilterShown; }
    void setFilterShown(bool v) { m_blnFilterShown = v; }

Q_SIGNALS:
    void SelectionChange();
    void Changed();
    // The whole tree was loaded again (another store, a reload).
    void TreeLoaded();

private:
    void SetSelectedRecord(std::unique_ptr<clsBookmark> record);
    void OnTitleChanged(const QString& strKey, const QString& strNewTitle);
    void OnRatingChanged(const QString& strKey, int intNewRating);
    void OnHasMoved(const QString& strKey, long lngNewParent);
    bool NodeInSubtree(const QString& strKey, const QString& strRootKey) const;
    void UpdateTrashIcon();

    BaumstrukturView* m_view;
    std::unique_ptr<clsBaumstruktLoadStruct> m_loader;
    std::unique_ptr<clsBaumstrukt> m_commands;
    std::unique_ptr<clsStore> m_ownStore;
    std::unique_ptr<clsBookmark> m_selected;
    std::unique_ptr<clsBookmark> m_previous;
    std::unique_ptr<clsBookmark> m_clipboard;
    BaumstrukturHooks m_hooks;
    QString m_strFilename;
    // The store file the tree shows, and the expanded folders of each file shown before, so that
    // reloading or reopening a store brings its open folders back.
    QString m_strShownFile;
    QHash<QString, QStringList> m_expandedByFile;
    QString m_strPassword;
    long m_lngExclude = 0;
    long m_lngCutId = 0;
    long m_lngJustCreated = 0;
    QList<long> m_cutIds;
    bool m_blnShowOnlyFolders = false;
    bool m_blnShowTrash = false;
    bool m_blnUseGlobalDB = true;
    bool m_blnFilterShown = false;
};

// Reads an Internet shortcut file: the title is the file name before its last ".", the address
// the value of URL in section InternetShortcut (at most 199 characters, trimmed).
struct InternetShortcut {
    QString strTitle;
    QString strURL;
};
InternetShortcut ReadInternetShortcut(const QString& strPath);
