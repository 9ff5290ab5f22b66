/*
 * Ties a BaumstrukturView to a store, which is either the global one or one this object opens from
 * its own file, and to a loader that fills tree levels and a command object for multi-entry
 * actions. The view's selection is mirrored in m_selected, a clsBookmark record. CallNodeClick
 * saves that record's pending edit inside an undo step and then reads the record of the newly
 * selected entry. View events (expand, collapse, drop, label edit, Escape) become store changes,
 * followed by reloads or moves of single nodes. Every loader call is preceded by setDb, because
 * the store's connection can change between calls.
 */
#include "tree/clsBaumstrukturCore.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modApplication.h"
#include "core/modBrowserDefaults.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "store/clsUndo.h"
#include "tree/BaumstrukturView.h"
#include "tree/clsBaumstrukt.h"
#include "tree/clsBaumstruktLoadStruct.h"

#include <QFile>
#include <QFileInfo>

namespace {
using Loader = clsBaumstruktLoadStruct;
}

// The loader draws into the same view. Starting with an empty record means m_selected is set from
// the start, and the methods here dereference it without a null check.
clsBaumstrukturCore::clsBaumstrukturCore(BaumstrukturView* view, QObject* parent)
    : QObject(parent), m_view(view), m_loader(std::make_unique<clsBaumstruktLoadStruct>()),
      m_commands(std::make_unique<clsBaumstrukt>(this)) {
    m_loader->setTreeview(view);
    SetSelectedRecord(nullptr);
}

clsBaumstrukturCore::~clsBaumstrukturCore() = default;

// The loader gets its own copy of the flag, so both are set together.
void clsBaumstrukturCore::setShowOnlyFolders(bool v) {
    m_blnShowOnlyFolders = v;
    m_loader->setShowOnlyFolders(v);
}

// A file name set on the tree takes precedence; otherwise the name comes from whichever store
// Store() picks, and is empty when there is none.
QString clsBaumstrukturCore::strFilename() const {
    if (!m_strFilename.isEmpty())
        return m_strFilename;
    clsStore* store = Store();
    return store ? store->cDatabaseBase().strFilename() : QString();
}

// m_blnUseGlobalDB picks between the program's main store and the store this tree opened itself;
// the latter may still be null before LoadTree.
clsStore* clsBaumstrukturCore::Store() const {
    return m_blnUseGlobalDB ? MainStore() : m_ownStore.get();
}

clsDbDatabase* clsBaumstrukturCore::db() const {
    // Always the store's current connection: a store closed behind the tree's back leaves
    // nothing dangling here.
    clsStore* store = Store();
    return store ? store->db() : nullptr;
}

// The type is read from the key prefix alone: 1 for "fo_", 2 for "fi_", and 0 for no selection or
// any other key.
int clsBaumstrukturCore::SelectedEntryType() const {
    const QString key = m_view->SelectedKey();
    if (key.startsWith(QLatin1String("fo_")))
        return 1;
    if (key.startsWith(QLatin1String("fi_")))
        return 2;
    return 0;
}

long clsBaumstrukturCore::SelectedId() const {
    const QString key = m_view->SelectedKey();
    return key.isEmpty() ? 0 : Loader::IdOfNodeKey(key);
}

// Only a selected bookmark gives its id; a folder or no selection gives 0.
long clsBaumstrukturCore::SelectedNode() const {
    return SelectedEntryType() == 2 ? SelectedId() : 0;
}

// For a bookmark, the parent comes from the loaded record when it belongs to the selected entry,
// because the store is current even where the shown tree lags. Otherwise it is the id of the
// node's parent. With no selection the result is the fixed id 1 if blnDefaultValue is set, else 0.
long clsBaumstrukturCore::SelectedFolder(bool blnDefaultValue) const {
    switch (SelectedEntryType()) {
    case 1:
        return SelectedId();
    case 2:
        return m_selected->lngId() == SelectedId() ? m_selected->lngParent()
                                                   : Loader::IdOfNodeKey(m_view->ParentKey(m_view->SelectedKey()));
    default:
        return blnDefaultValue ? 1 : 0;
    }
}

// A null record is replaced by an empty one with id 0. CallNodeClick and EscapePressed rely on
// that id to skip saving.
void clsBaumstrukturCore::SetSelectedRecord(std::unique_ptr<clsBookmark> record) {
    if (!record) {
        record = std::make_unique<clsBookmark>(Store());
        record->FillData(0, QString(), QString(), QString(), QString(), false, false, 0, QString(), QString(),
                         QString(), QString(), 0, 0, QString());
    }
    // The record being replaced may be the one whose signal led here; it lives on until the next
    // replacement instead of being destroyed while it is still emitting.
    if (m_selected)
        disconnect(m_selected.get(), nullptr, this, nullptr);
    m_previous = std::move(m_selected);
    m_selected = std::move(record);
    // Only the current record is connected; the previous one was disconnected above, so its late
    // signals no longer reach this tree.
    connect(m_selected.get(), &clsBookmark::TitleChanged, this, &clsBaumstrukturCore::OnTitleChanged);
    connect(m_selected.get(), &clsBookmark::RatingChanged, this, &clsBaumstrukturCore::OnRatingChanged);
    connect(m_selected.get(), &clsBookmark::HasMoved, this, &clsBaumstrukturCore::OnHasMoved);
}

// Returns false only when the tree's own file is missing. An unreadable store still returns true
// and leaves the tree empty.
bool clsBaumstrukturCore::LoadTree() {
    clsSanduhr hourglass;
    if (!m_blnUseGlobalDB) {
        if (!FileExists(m_strFilename))
            return false;
        if (!m_ownStore)
            m_ownStore = std::make_unique<clsStore>();
        clsDatabaseBase& base = m_ownStore->cDatabaseBase();
        // The store is reopened only when it has no connection or points at a different file, so
        // reloading the same file keeps the open session.
        if (!base.db() || base.strFilename() != m_strFilename) {
            base.CloseDB();
            // The session reports its own failures; an unreadable store just leaves the tree empty.
            if (base.OpenDB(m_strFilename, m_strPassword, false)) {
                try {
                    // Temporary entries are cleared once per opening, and a database error doing
                    // so does not stop the load.
                    m_ownStore->cDatabaseData().DeleteTemporaryItems();
                } catch (const DbError&) {
                }
            }
        }
    }

    m_loader->setDb(db());
    // A filtered view's open folders are the filter's, not the user's.
    if (!m_strShownFile.isEmpty() && !m_blnFilterShown)
        m_expandedByFile.insert(m_strShownFile, m_view->ExpandedKeys());
    m_blnFilterShown = false;
    if (m_view->NodeCount() >= 2)
        m_view->CollapseNode(m_view->FirstKey());
    m_view->Clear();
    m_strShownFile.clear();
    if (db()) {
        // Two levels are loaded from the top: the top entries and the level below them, enough to
        // show expander marks.
        m_loader->GiveStruct(0, 2, 0, m_lngExclude, m_blnShowTrash);
        const QString first = m_view->FirstKey();
        if (!first.isEmpty()) {
            m_view->SelectNode(first);
            m_view->ExpandNode(first);
        }
        // Parents come before their children, so each level is there when its turn comes.
        m_strShownFile = Store()->cDatabaseBase().strFilename();
        for (const QString& key : m_expandedByFile.value(m_strShownFile))
            if (m_view->HasNode(key))
                m_view->ExpandNode(key);
    }
    // The reload replaced every node, so the pending edit is decided and the record is re-read for
    // the new selection.
    CallNodeClick();
    Q_EMIT TreeLoaded();
    return true;
}

// Without blnDoNotDelete the level is cleared first and rebuilt from the store. When the folder is
// not shown, the bookmark node with that id is used. With blnDoNotDelete the shown nodes stay and
// the loader adds only what is missing.
void clsBaumstrukturCore::GiveStruct(long lngParent, int intAnzEbenen, bool blnDoNotDelete) {
    if (!blnDoNotDelete) {
        const QString folderKey = Loader::FolderKey(lngParent);
        m_view->RemoveChildren(m_view->HasNode(folderKey) ? folderKey : Loader::BookmarkKey(lngParent));
    }
    m_loader->setDb(db());
    m_loader->GiveStruct(lngParent, intAnzEbenen, 0, m_lngExclude, m_blnShowTrash);
    UpdateTrashIcon();
}

// The icon follows the shown children, not the store. A trash whose contents are not loaded yet
// shows as empty. Database errors while finding the trash are ignored.
void clsBaumstrukturCore::UpdateTrashIcon() {
    clsStore* store = Store();
    if (!store || !store->db())
        return;
    try {
        const QString trashKey = Loader::FolderKey(store->cDatabaseRead().GetTrashId());
        if (m_view->HasNode(trashKey))
            m_view->SetNodeIcon(trashKey, m_view->ChildCount(trashKey) == 0 ? QStringLiteral("trash_empty")
                                                                            : QStringLiteral("trash_full"));
    } catch (const DbError&) {
    }
}

// When the new folder is not shown, the node just disappears. Otherwise the folder's level is
// loaded without clearing it, which brings the entry back under its new parent, and PlaceNode puts
// it in order. The key is returned only when selection was asked for and the node exists
// afterwards.
QString clsBaumstrukturCore::SetParent(const QString& strNodeKey, long lngNewFolder, bool blnSelectNewFolder) {
    if (!m_view->HasNode(strNodeKey))
        return QString();
    if (!m_view->HasNode(Loader::FolderKey(lngNewFolder))) {
        m_view->RemoveNode(strNodeKey);
        return QString();
    }
    m_view->RemoveNode(strNodeKey);
    GiveStruct(lngNewFolder, 2, true);
    PlaceNode(strNodeKey);
    CallNodeClick();
    if (blnSelectNewFolder && m_view->HasNode(strNodeKey))
        return strNodeKey;
    return QString();
}

void clsBaumstrukturCore::PlaceNode(const QString& strKey) {
    const QString parentKey = m_view->ParentKey(strKey);
    // Top-level nodes have no level to be ordered in and stay where they are.
    if (parentKey.isEmpty() || !db())
        return;
    m_loader->setDb(db());
    // Usually the entry that follows is shown already: ask for it alone instead of reading the
    // whole level in order, which costs seconds in a folder of 100,000 bookmarks.
    if (const auto next =
            m_loader->NextKeyInOrder(Loader::IdOfNodeKey(parentKey), Loader::IdOfNodeKey(strKey), m_blnShowTrash)) {
        // An empty next key means the entry comes last. It is passed on as it is, just as below
        // when no later node is shown.
        if (next->isEmpty() || (m_view->HasNode(*next) && m_view->ParentKey(*next) == parentKey)) {
            m_view->MoveNodeBefore(strKey, *next);
            return;
        }
    }
    // Reading stops just after the entry. In a level whose entries come in the order a, b, c, d,
    // placing b reads only a, b and c.
    const QStringList order = m_loader->LevelKeys(Loader::IdOfNodeKey(parentKey), m_blnShowTrash, strKey);
    const qsizetype at = order.indexOf(strKey);
    // An entry the loader does not show on this level, such as an excluded one, keeps its place.
    if (at < 0)
        return;
    QString before;
    for (qsizetype i = at + 1; i < order.size() && before.isEmpty(); ++i)
        if (m_view->HasNode(order.at(i)) && m_view->ParentKey(order.at(i)) == parentKey)
            before = order.at(i);
    m_view->MoveNodeBefore(strKey, before);
}

// Both keys are removed, because the id alone does not say whether it is a folder. Only one id is
// excluded at a time; a new call replaces the previous one.
void clsBaumstrukturCore::HideFromTree(long lngId) {
    m_view->RemoveNode(Loader::FolderKey(lngId));
    m_view->RemoveNode(Loader::BookmarkKey(lngId));
    m_lngExclude = lngId;
}

void clsBaumstrukturCore::SelectEntry(long lngId) {
    m_loader->setDb(db());
    m_loader->GotoItem(lngId, 0, m_lngExclude);
    // The selection handling asks about unsaved changes of the record shown so far before it
    // reads the record of the entry now selected.
    CallNodeClick();
}

bool clsBaumstrukturCore::ItemExistsInTreeview(const QString& strKey) const {
    return m_view->HasNode(strKey);
}

// A pending edit is saved only for a real entry (id not 0). When the user declines, the edit is
// dropped by the reset below.
void clsBaumstrukturCore::CallNodeClick() {
    if (m_selected->lngId() != 0 && m_selected->Changed()) {
        clsStore* store = Store();
        if (store && store->db()) {
            bool save = true;
            if (cSettings->blnAskWhenChanged()) {
                save = cErrors->Ask(GetLanguageText(QStringLiteral("AskSaveEntry")),
                                    GetLanguageText(QStringLiteral("AskSaveCaption")), true);
            }
            if (save) {
                try {
                    clsUndoStep step(store, QStringLiteral("Bearbeiten"));
                    m_selected->Save();
                    step.Commit();
                } catch (const DbError& e) {
                    // The edit stays pending on its entry, which stays selected, so that the next
                    // save or the next move away asks again. An entry that is gone has nothing
                    // to come back to.
                    if (e.number() != DbErr::ItemNotFound) {
                        m_view->SelectNode(m_selected->strKey());
                        throw;
                    }
                    cErrors->ShowError(e);
                }
            }
        }
        // Reached after a save, after a declined save, after an ItemNotFound error, or with no
        // open store. In each case the edit is no longer pending.
        m_selected->setChanged(false);
    }
    const long id = SelectedId();
    // The just-created marker survives only while that entry stays selected. EscapePressed checks
    // it, so moving away once makes the new entry permanent.
    if (id != m_lngJustCreated)
        m_lngJustCreated = 0;
    clsStore* store = Store();
    if (id != 0 && store && store->db())
        SetSelectedRecord(store->cDatabaseRead().GetBookmarkWithId(id));
    else
        SetSelectedRecord(nullptr);
    Q_EMIT SelectionChange();
}

void clsBaumstrukturCore::NewBookmark(const QString& strURL, long lngParent, const QString& strTitle) {
    clsStore* store = Store();
    if (!store || !store->db())
        return;
    // A parent id that is 0, negative or unknown in the store is replaced by the selected folder,
    // or by the default that SelectedFolder gives.
    if (lngParent <= 0 ||
        !store->db()->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Id=?"), {qlonglong(lngParent)}).isValid())
        lngParent = SelectedFolder(true);
    // The same link dropped twice into a folder is added once. Links dropped without a title
    // all start as "Neuer Bookmark", so a different link under that title is still added.
    bool force = false;
    if (!strURL.isEmpty()) {
        const QString title = strTitle.isEmpty() ? GetLanguageText(QStringLiteral("DBNewBookmark")) : strTitle;
        // force is true when no bookmark with the same parent, title and URL exists. The title is
        // cut to 255 characters before the compare. Dropping the same untitled link into one
        // folder twice finds the first copy the second time, so force is false.
        force =
            !store->db()
                 ->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Parent=? AND Titel=? AND Ordner=0 AND URL=?"),
                          {qlonglong(lngParent), title.left(255), strURL})
                 .isValid();
    }
    m_commands->NewBookmark(lngParent, strURL, strTitle, force);
}

// While a filter is shown, its nodes are kept and nothing is loaded from the store. Only the
// closed-folder icon is swapped, so trash icons are left as they are.
void clsBaumstrukturCore::NodeExpanded(const QString& strKey) {
    m_loader->setDb(db());
    if (!m_blnFilterShown)
        m_loader->GiveStruct(Loader::IdOfNodeKey(strKey), 2, 0, m_lngExclude, m_blnShowTrash);
    if (m_view->NodeIcon(strKey) == QLatin1String("folder_c"))
        m_view->SetNodeIcon(strKey, QStringLiteral("folder_o"));
}

// A record hidden inside the collapsed folder moves the selection to that folder. CallNodeClick
// then decides its pending edit before the record is replaced.
void clsBaumstrukturCore::NodeCollapsed(const QString& strKey) {
    if (m_view->NodeIcon(strKey) == QLatin1String("folder_o"))
        m_view->SetNodeIcon(strKey, QStringLiteral("folder_c"));
    clsStore* store = Store();
    if (m_selected->lngId() == 0 || !store || !store->db())
        return;
    if (store->cDatabaseRead().EntryIsChild(m_selected->lngId(), Loader::IdOfNodeKey(strKey))) {
        m_view->SelectNode(strKey);
        CallNodeClick();
    }
}

bool clsBaumstrukturCore::FinishLabelEdit(const QString& strKey, const QString& strNewText) {
    return m_commands->Rename(strKey, strNewText);
}

// Returns true when the just-created entry was removed.
bool clsBaumstrukturCore::EscapePressed() {
    const long id = m_selected->lngId();
    clsStore* store = Store();
    // Only the entry the new command has just made; an older one that still carries the
    // default title is the user's.
    if (id == 0 || id != m_lngJustCreated || !store || !store->db())
        return false;
    const QString defaultTitle =
        GetLanguageText(m_selected->blnFolder() ? QStringLiteral("DBNewFolder") : QStringLiteral("DBNewBookmark"));
    // The main folder and the trash can carry any title; they are never removed this way.
    if (m_selected->strTitel() != defaultTitle || !m_selected->blnCanDelete())
        return false;
    const QString key = m_selected->strKey();
    QString parentKey = m_view->ParentKey(key);
    if (parentKey.isEmpty())
        parentKey = m_view->FirstKey();
    m_view->SelectNode(parentKey);
    // The entry is deleted without passing through the trash. The parent was selected first, so
    // the removed node is never the selected one.
    store->cDatabaseData().DeleteEntry(id, true, true);
    m_view->RemoveNode(key);
    m_lngJustCreated = 0;
    UpdateTrashIcon();
    // The empty record has id 0, so the CallNodeClick that follows does not try to save the
    // deleted entry.
    SetSelectedRecord(nullptr);
    CallNodeClick();
    return true;
}

// True when strKey is strRootKey itself or lies anywhere below it in the shown tree.
bool clsBaumstrukturCore::NodeInSubtree(const QString& strKey, const QString& strRootKey) const {
    // Walks up the shown parents; the node count bounds the walk even if the view misbehaves.
    QString key = strKey;
    for (int guard = m_view->NodeCount() + 1; guard > 0 && !key.isEmpty(); --guard) {
        if (key == strRootKey)
            return true;
        key = m_view->ParentKey(key);
    }
    return false;
}

// Dropping onto itself, onto its current parent or into its own subtree is refused. A bookmark in
// the same folder still passes here; DropEntry then rejects it because its folder is the entry's
// parent.
bool clsBaumstrukturCore::IsValidDropTarget(const QString& strDraggedKey, const QString& strTargetKey) const {
    if (strDraggedKey.isEmpty() || strTargetKey.isEmpty() || !m_view->HasNode(strDraggedKey) ||
        !m_view->HasNode(strTargetKey))
        return false;
    if (strTargetKey == strDraggedKey || strTargetKey == m_view->ParentKey(strDraggedKey))
        return false;
    return !NodeInSubtree(strTargetKey, strDraggedKey);
}

bool clsBaumstrukturCore::DropEntry(const QString& strDraggedKey, const QString& strTargetKey) {
    clsStore* store = Store();
    if (!store || !store->db() || !IsValidDropTarget(strDraggedKey, strTargetKey))
        return false;
    const long draggedId = Loader::IdOfNodeKey(strDraggedKey);
    const long target = strTargetKey.startsWith(QLatin1String("fo_"))
                            ? Loader::IdOfNodeKey(strTargetKey)
                            : Loader::IdOfNodeKey(m_view->ParentKey(strTargetKey));
    auto entry = store->cDatabaseRead().GetBookmarkWithId(draggedId);
    // The shown tree may lag behind the store; the store decides whether the move would hang
    // the entry below itself.
    if (target <= 0 || entry->lngId() == 0 || !entry->blnCanDelete() || target == draggedId ||
        target == entry->lngParent() || store->cDatabaseRead().EntryIsChild(target, draggedId))
        return false;
    // The step is committed only after a successful move; otherwise it is left uncommitted.
    clsUndoStep step(store, QStringLiteral("Verschieben"));
    if (!store->cDatabaseData().MoveEntry(draggedId, target))
        return false;
    step.Commit();
    const QString moved = SetParent(strDraggedKey, target, true);
    if (!moved.isEmpty()) {
        m_view->SelectNode(moved);
        CallNodeClick();
    }
    Q_EMIT Changed();
    return true;
}

// A bookmark stands for its parent folder; an empty or unknown key gives 0.
long clsBaumstrukturCore::DropTargetFolder(const QString& strKeyUnderPoint) const {
    if (strKeyUnderPoint.startsWith(QLatin1String("fo_")))
        return Loader::IdOfNodeKey(strKeyUnderPoint);
    if (strKeyUnderPoint.startsWith(QLatin1String("fi_")))
        return Loader::IdOfNodeKey(m_view->ParentKey(strKeyUnderPoint));
    return 0;
}

void clsBaumstrukturCore::DropText(const QString& strText, long lngTargetFolder) {
    NewBookmark(strText, lngTargetFolder, QString());
}

// The type comes from the last four characters, lowercased. "Page.HTM" counts as a page, but
// "page.html" ends in "html", fails every test and is added as a plain link to its path.
void clsBaumstrukturCore::DropFiles(const QStringList& paths, long lngTargetFolder) {
    for (const QString& path : paths) {
        const QString ext = path.right(4).toLower();
        if (ext == QLatin1String(".url")) {
            const InternetShortcut shortcut = ReadInternetShortcut(path);
            NewBookmark(shortcut.strURL, lngTargetFolder, shortcut.strTitle);
        } else if (ext == QLatin1String(".htm")) {
            const bool imported =
                m_hooks.fnImportFile && m_hooks.fnImportFile(QStringLiteral("netscape"), path, lngTargetFolder);
            if (!imported)
                NewBookmark(path, lngTargetFolder, QString());
        } else if (ext == QLatin1String(".adr")) {
            const long folder = lngTargetFolder > 0 ? lngTargetFolder : SelectedFolder(true);
            // Without the hotlist importer the file is kept as a link, as a failed page import is.
            if (m_hooks.fnImportFile && m_hooks.fnImportFile(QStringLiteral("opera"), path, folder))
                GiveStruct(folder, 2, false);
            else
                NewBookmark(path, lngTargetFolder, QString());
        } else {
            NewBookmark(path, lngTargetFolder, QString());
        }
    }
}

// The full item list in menu order. PopupMenuState gives each name an entry, so callers can
// iterate all items.
QStringList clsBaumstrukturCore::PopupItemNames() {
    return {QStringLiteral("mnuPÖffnen"),
            QStringLiteral("mnuPÖffnenMit"),
            QStringLiteral("mnuPÖmStandardBrowser"),
            QStringLiteral("mnuPÖmInternetExplorer"),
            QStringLiteral("mnuPÖmNetscapeCommunicator"),
            QStringLiteral("mnuPÖmOpera"),
            QStringLiteral("mnuPAlleÖffnen"),
            QStringLiteral("mnuPTrenn1"),
            QStringLiteral("mnuPNeuerBookmark"),
            QStringLiteral("mnuPNeuerOrdner"),
            QStringLiteral("mnuPTrenn2"),
            QStringLiteral("mnuPLöschen"),
            QStringLiteral("mnuPLeeren"),
            QStringLiteral("mnuPUmbenennen"),
            QStringLiteral("mnuPKopieren"),
            QStringLiteral("mnuPAusschneiden"),
            QStringLiteral("mnuPEinfügen"),
            QStringLiteral("mnuPVerschieben"),
            QStringLiteral("mnuPTrenn3"),
            QStringLiteral("mnuPCheckLink"),
            QStringLiteral("mnuPSendMail"),
            QStringLiteral("mnuPTrenn4"),
            QStringLiteral("mnuPResetHTTPStatus"),
            QStringLiteral("mnuPEigenschaften")};
}

// Every item starts from a default-constructed state; show() then sets it visible, enabled as
// given, and with the given caption. With no selection nothing is shown.
QHash<QString, PopupItemState> clsBaumstrukturCore::PopupMenuState() const {
    QHash<QString, PopupItemState> s;
    for (const QString& name : PopupItemNames())
        s.insert(name, PopupItemState{});
    const auto show = [&s](const char* name, bool enabled = true, const QString& caption = QString()) {
        PopupItemState& item = s[QString::fromUtf8(name)];
        item.blnVisible = true;
        item.blnEnabled = enabled;
        item.strCaption = caption;
    };
    const int type = SelectedEntryType();
    if (type == 0)
        return s;
    if (!Chooser() && m_commands->MultiSelected()) {
        // Several entries: the commands that act on all of them, enabled by what they would
        // act on (the top folder and the trash stay where they are), not by the current node.
        const qsizetype count = m_commands->SelectedEntryIds().size();
        const bool any = count > 0;
        show("mnuPLöschen", any);
        show("mnuPAusschneiden", any);
        if (m_hooks.fnMoveDialog)
            show("mnuPVerschieben", any);
        show("mnuPTrenn3");
        show("mnuPCheckLink", any && m_hooks.fnCheckLink, QStringLiteral("Links prüfen"));
        show("mnuPSendMail", (any && m_hooks.fnSendMailEntries) || (count == 1 && m_hooks.fnSendMail));
        return s;
    }
    const QString key = m_view->SelectedKey();
    const bool hasChildren = m_view->ChildCount(key) > 0;
    // Delete and move depend on the loaded record, and only when it belongs to the selected node.
    const bool deletable = m_selected->lngId() == SelectedId() && m_selected->blnCanDelete();
    const bool canMove = bool(m_hooks.fnMoveDialog);

    if (type == 2) {
        show("mnuPÖffnen");
        show("mnuPÖffnenMit");
        show("mnuPÖmStandardBrowser");
        // Named when the menu opens: the options may have put another program into a slot.
        show("mnuPÖmInternetExplorer", !cSettings->strInstallierteInternetExplorer().isEmpty(), BrowserSlotName(1));
        show("mnuPÖmNetscapeCommunicator", !cSettings->strInstallierteNetscape().isEmpty(), BrowserSlotName(2));
        show("mnuPÖmOpera", !cSettings->strInstallierteOpera().isEmpty(), BrowserSlotName(3));
        show("mnuPTrenn1");
        show("mnuPLöschen", deletable);
        show("mnuPUmbenennen");
        show("mnuPKopieren");
        show("mnuPAusschneiden");
        if (canMove)
            show("mnuPVerschieben", deletable);
        show("mnuPTrenn3");
        show("mnuPCheckLink", bool(m_hooks.fnCheckLink), QStringLiteral("Link prüfen"));
        show("mnuPSendMail", bool(m_hooks.fnSendMail));
        show("mnuPTrenn4");
        // The reset item is offered at the same status threshold at which the loader shows the
        // not-found icon.
        if (m_selected->lngHTTPStatus() >= 400)
            show("mnuPResetHTTPStatus");
        show("mnuPEigenschaften", bool(m_hooks.fnShowProperties));
    } else if (m_selected->blnTrash()) {
        if (Chooser())
            return s;
        show("mnuPLeeren", hasChildren,
             GetLanguageText(QStringLiteral("EmptyTrash"), QStringLiteral("ctlBaumstruktur")));
    } else if (Chooser()) {
        show("mnuPNeuerOrdner");
        show("mnuPTrenn2");
        show("mnuPUmbenennen");
    } else {
        if (!m_blnShowOnlyFolders) {
            show("mnuPAlleÖffnen", hasChildren);
            show("mnuPTrenn1");
        }
        show("mnuPNeuerBookmark", !m_blnShowOnlyFolders);
        show("mnuPNeuerOrdner");
        show("mnuPTrenn2");
        show("mnuPLöschen", deletable);
        show("mnuPLeeren", hasChildren,
             GetLanguageText(QStringLiteral("EmptyFolder"), QStringLiteral("ctlBaumstruktur")));
        show("mnuPUmbenennen");
        show("mnuPEinfügen", m_clipboard != nullptr);
        if (canMove)
            show("mnuPVerschieben", deletable);
        show("mnuPTrenn3");
        show("mnuPCheckLink", hasChildren && m_hooks.fnCheckLink, QStringLiteral("Links prüfen"));
        show("mnuPSendMail", hasChildren && m_hooks.fnSendMail);
    }
    return s;
}

// The colour comes from the settings, and a hidden node is skipped.
void clsBaumstrukturCore::MarkVisited(const QString& strKey) {
    if (cSettings->blnHiglightVisited() && m_view->HasNode(strKey))
        m_view->SetNodeColor(strKey, cSettings->lngHiglightColor());
}

void clsBaumstrukturCore::OnTitleChanged(const QString& strKey, const QString& strNewTitle) {
    if (m_view->HasNode(strKey)) {
        m_view->SetNodeText(strKey, strNewTitle);
        // The record tells before it writes the new title; the order is read once it is written.
        QMetaObject::invokeMethod(
            this, [this, strKey] { cErrors->Guard([&] { PlaceNode(strKey); }); }, Qt::QueuedConnection);
    }
    Q_EMIT Changed();
}

// The visit date is known only for the record in hand. Any other node gets the colour for its
// rating alone.
void clsBaumstrukturCore::OnRatingChanged(const QString& strKey, int intNewRating) {
    if (!m_view->HasNode(strKey))
        return;
    // The same colour a reload would give: a recent visit wins over the rating.
    const QVariant visited = m_selected->strKey() == strKey ? DbDate(m_selected->datLastAccess()) : QVariant();
    if (const auto color = Loader::BookmarkColor(intNewRating, visited))
        m_view->SetNodeColor(strKey, *color);
    else
        m_view->ResetNodeColor(strKey);
}

void clsBaumstrukturCore::OnHasMoved(const QString& strKey, long lngNewParent) {
    if (m_view->HasNode(strKey))
        SetParent(strKey, lngNewParent, true);
    Q_EMIT Changed();
}

// The title is the file name up to its last dot; a name that starts with its only dot keeps the
// whole name. An unreadable file gives that title and an empty URL.
InternetShortcut ReadInternetShortcut(const QString& strPath) {
    InternetShortcut result;
    const QString name = QFileInfo(strPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    result.strTitle = dot > 0 ? name.left(dot) : name;
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // At most 64 KiB is read. Text that is not valid UTF-8 is read again as Latin-1.
    const QByteArray raw = file.read(64 * 1024);
    QString text = QString::fromUtf8(raw);
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(raw);
    bool inSection = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // A section header switches matching on or off, so a URL key only counts inside
            // [InternetShortcut], in any letter case.
            inSection = line.compare(QLatin1String("[InternetShortcut]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(QLatin1String("URL"), Qt::CaseInsensitive) == 0) {
            // The first match wins. Its value is cut to 199 characters, stripped of NUL characters
            // and trimmed.
            result.strURL = line.mid(eq + 1).left(199).remove(QChar(0)).trimmed();
            break;
        }
    }
    return result;
}
