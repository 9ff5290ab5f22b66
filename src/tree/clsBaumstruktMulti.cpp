// Commands on several selected entries, and undo/redo as the tree sees it.

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "store/clsUndo.h"
#include "tree/BaumstrukturView.h"
#include "tree/clsBaumstrukt.h"
#include "tree/clsBaumstruktLoadStruct.h"
#include "tree/clsBaumstrukturCore.h"

#include <QHash>
#include <QSet>

namespace {
using Loader = clsBaumstruktLoadStruct;

// The title shown on the multi-delete question.
QString caption() {
    return QLatin1String(kMessageCaption);
}

// The store decides between a folder and a bookmark key. An id with no matching folder row gets a
// bookmark key.
QString keyOf(clsStore* store, long id) {
    const bool folder =
        store->db()
            ->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Id=? AND Ordner<>0"), {qlonglong(id)})
            .isValid();
    return folder ? Loader::FolderKey(id) : Loader::BookmarkKey(id);
}

bool entryExists(clsStore* store, long id) {
    return store->db()->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Id=?"), {qlonglong(id)}).isValid();
}

// The selected nodes a command acts on, in selection order: the fixed top folder and the trash
// stay where they are, and a node below another selected node goes with that one (but not with
// the top folder or the trash, which go nowhere: it is taken on its own).
QStringList EntryKeys(clsBaumstrukturCore* core) {
    BaumstrukturView* view = core->Treeview();
    const QStringList keys = view->SelectedKeys();
    const QSet<QString> selected(keys.begin(), keys.end());
    // Without an open store the trash key stays empty, and an empty key never matches a shown
    // node's key.
    QString trashKey;
    if (clsStore* store = core->Store(); store && store->db())
        trashKey = Loader::FolderKey(store->cDatabaseRead().GetTrashId());
    QStringList out;
    QSet<QString> taken;
    for (const QString& key : keys) {
        // Keys are skipped when they are not shown, have no parent (the fixed top folder), are the
        // trash, or were already taken.
        if (!view->HasNode(key) || view->ParentKey(key).isEmpty() || key == trashKey || taken.contains(key))
            continue;
        bool inSelectedFolder = false;
        QString p = view->ParentKey(key);
        // The walk over ancestors is bounded by the node count, so a parent chain in the view that
        // loops still ends.
        for (int guard = view->NodeCount() + 1; guard > 0 && !p.isEmpty(); --guard, p = view->ParentKey(p))
            if (selected.contains(p) && !view->ParentKey(p).isEmpty() && p != trashKey) {
                inSelectedFolder = true;
                break;
            }
        if (!inSelectedFolder) {
            out << key;
            taken.insert(key);
        }
    }
    return out;
}

// Unlike UpdateTrashIcon, the icon here follows the store's contents, so it is right even when the
// trash is collapsed and unloaded.
void UpdateTrashNode(clsBaumstrukturCore* core) {
    clsStore* store = core->Store();
    BaumstrukturView* view = core->Treeview();
    const long trash = store->cDatabaseRead().GetTrashId();
    const QString trashKey = Loader::FolderKey(trash);
    if (trash > 0 && view->HasNode(trashKey))
        view->SetNodeIcon(trashKey, store->cDatabaseRead().HasSubitems(trash) ? QStringLiteral("trash_full")
                                                                              : QStringLiteral("trash_empty"));
}

QString MultiDeleteQuestion(int count) {
    return QStringLiteral("Sollen die %1 ausgewählten Einträge (mit allem, was sie enthalten) endgültig gelöscht "
                          "werden?")
        .arg(count);
}
} // namespace

QList<long> clsBaumstrukt::SelectedEntryIds() const {
    QList<long> ids;
    for (const QString& key : EntryKeys(m_parent))
        ids << IdOfNodeKey(key);
    return ids;
}

// This counts the raw selection. Two nodes, one inside the other, count as several even though
// EntryKeys keeps only one.
bool clsBaumstrukt::MultiSelected() const {
    return m_parent->Treeview()->SelectedKeys().size() > 1;
}

void clsBaumstrukt::DeleteSelected(bool blnSkipWarnings, bool blnNoTrash) {
    clsStore* store = m_parent->Store();
    // Chooser mode never deletes.
    if (m_parent->Chooser() || !store || !store->db())
        return;
    const QStringList keys = EntryKeys(m_parent);
    if (keys.isEmpty())
        return;
    clsDatabaseRead& read = store->cDatabaseRead();
    const long trash = read.GetTrashId();
    const bool useTrash = cSettings->blnUseTrash() && !blnNoTrash;
    bool forGood = false;
    bool withSubitems = false;
    for (const QString& key : keys) {
        const long id = IdOfNodeKey(key);
        // An entry counts as deleted for good when the trash is off, there is no trash, or the
        // entry already lies in the trash. Only such entries can prompt a question.
        if (!useTrash || trash <= 0 || read.EntryIsChild(id, trash)) {
            forGood = true;
            withSubitems = withSubitems || read.HasSubitems(id);
        }
    }
    if (forGood && !blnSkipWarnings &&
        (cSettings->blnAskBeforeDeleting() || (cSettings->blnAskWhenDeletingSubitems() && withSubitems)) &&
        !cErrors->Ask(MultiDeleteQuestion(int(keys.size())), caption(), false))
        return;

    BaumstrukturView* view = m_parent->Treeview();
    QHash<QString, long> results;
    {
        // The step is read inside the transaction, so the whole command is one commit.
        auto trans = store->db()->BeginTrans();
        clsUndoStep step(store, QStringLiteral("Löschen"));
        for (const QString& key : keys)
            results.insert(key, store->cDatabaseData().DeleteEntry(IdOfNodeKey(key), true, blnNoTrash));
        step.Commit();
        trans->Commit();
    }
    // A pending edit of an entry that is gone has nowhere to go.
    clsBookmark* record = m_parent->lkhSelectedBookmark();
    // The default -1 leaves the record alone when its entry was not among those deleted.
    if (results.value(record->strKey(), -1) == 0)
        record->setChanged(false);
    // The parent of the first node is captured before any node moves. If it disappears, selection
    // falls back to the first node.
    QString stay = view->ParentKey(keys.constFirst());
    for (const QString& key : keys) {
        if (results.value(key) == 0)
            view->RemoveNode(key);
        else
            m_parent->SetParent(key, results.value(key), false);
    }
    UpdateTrashNode(m_parent);
    if (!view->HasNode(stay))
        stay = view->FirstKey();
    view->SelectNode(stay);
    m_parent->CallNodeClick();
}

void clsBaumstrukt::CutSelected() {
    clsStore* store = m_parent->Store();
    if (m_parent->Chooser() || !store || !store->db())
        return;
    const QStringList keys = EntryKeys(m_parent);
    if (keys.isEmpty())
        return;
    QStringList addresses;
    QList<long> ids;
    for (const QString& key : keys) {
        const long id = IdOfNodeKey(key);
        ids << id;
        if (key.startsWith(QLatin1String("fi_"))) {
            const auto entry = store->cDatabaseRead().GetBookmarkWithId(id);
            if (!entry->strURL().isEmpty())
                addresses << entry->strURL();
        }
    }
    const auto& hooks = m_parent->Hooks();
    if (!addresses.isEmpty()) {
        // The clipboard hook is paused only while the addresses are written, and resumed right
        // after.
        if (hooks.fnWatchClipboardDisabled)
            hooks.fnWatchClipboardDisabled(true);
        m_parent->Treeview()->SetClipboardText(addresses.join(QLatin1Char('\n')));
        if (hooks.fnWatchClipboardDisabled)
            hooks.fnWatchClipboardDisabled(false);
    }
    // Clearing the copied entry leaves the cut ids as the only thing to paste.
    m_parent->setLkhClipboard(nullptr);
    m_parent->setCutIds(ids);
    // As with one entry: the cut entries wait in the trash, so closing the program before the
    // paste loses nothing.
    const long trash = store->cDatabaseRead().GetTrashId();
    // Without a trash the cut entries stay where they are until the paste moves them.
    if (!cSettings->blnUseTrash() || trash <= 0)
        return;
    QStringList toTrash;
    // Entries already in the trash are not moved again.
    for (const QString& key : keys)
        if (!store->cDatabaseRead().EntryIsChild(IdOfNodeKey(key), trash))
            toTrash << key;
    if (toTrash.isEmpty())
        return;
    {
        auto trans = store->db()->BeginTrans();
        clsUndoStep step(store, QStringLiteral("Ausschneiden"));
        for (const QString& key : toTrash)
            store->cDatabaseData().DeleteEntry(IdOfNodeKey(key), true, false);
        step.Commit();
        trans->Commit();
    }
    BaumstrukturView* view = m_parent->Treeview();
    QString stay = view->ParentKey(keys.constFirst());
    for (const QString& key : toTrash)
        m_parent->SetParent(key, trash, false);
    UpdateTrashNode(m_parent);
    if (!view->HasNode(stay))
        stay = view->FirstKey();
    view->SelectNode(stay);
    m_parent->CallNodeClick();
}

// Returns false only when nothing was cut, and true even when nothing could be pasted.
bool clsBaumstrukt::PasteCut() {
    const QList<long> ids = m_parent->CutIds();
    if (ids.isEmpty())
        return false;
    clsStore* store = m_parent->Store();
    if (m_parent->Chooser() || !store || !store->db())
        return true;
    const long target = m_parent->SelectedFolder(true);
    if (target <= 0)
        return true;
    // The cut list stays when the store or the target is missing. It is cleared only once a move
    // is attempted, so a paste is never repeated.
    m_parent->setCutIds({});
    QList<long> existing;
    // Entries deleted since the cut are dropped.
    for (long id : ids)
        if (entryExists(store, id))
            existing << id;
    MoveEntries(existing, target, QStringLiteral("Einfügen"));
    return true;
}

QList<long> clsBaumstrukt::MoveEntries(const QList<long>& ids, long lngTarget, const QString& strCaption) {
    QList<long> moved;
    clsStore* store = m_parent->Store();
    if (!store || !store->db() || lngTarget <= 0)
        return moved;
    clsDatabaseRead& read = store->cDatabaseRead();
    QList<std::pair<long, QString>> todo;
    for (long id : ids) {
        const auto entry = read.GetBookmarkWithId(id);
        // Never into itself or below itself; the store decides, the shown tree may lag behind.
        if (entry->lngId() == 0 || !entry->blnCanDelete() || id == lngTarget || entry->lngParent() == lngTarget ||
            read.EntryIsChild(lngTarget, id))
            continue;
        todo << std::pair{id, entry->strKey()};
    }
    if (todo.isEmpty())
        return moved;
    {
        auto trans = store->db()->BeginTrans();
        clsUndoStep step(store, strCaption);
        for (const auto& [id, key] : todo)
            if (store->cDatabaseData().MoveEntry(id, lngTarget))
                moved << id;
        step.Commit();
        trans->Commit();
    }
    BaumstrukturView* view = m_parent->Treeview();
    const QString targetKey = Loader::FolderKey(lngTarget);
    const QSet<long> movedSet(moved.begin(), moved.end());
    for (const auto& [id, key] : todo) {
        if (!movedSet.contains(id))
            continue;
        // A folder merged into a namesake is gone; its entries show under the namesake.
        if (!entryExists(store, id))
            view->RemoveNode(key);
        else if (view->HasNode(key))
            m_parent->SetParent(key, lngTarget, false);
    }
    // An open target gets its missing children added, keeping the shown ones, and each moved node
    // is then put in the loader's order.
    if (view->HasNode(targetKey) && view->IsExpanded(targetKey)) {
        m_parent->GiveStruct(lngTarget, 2, true);
        for (const auto& [id, key] : todo)
            if (view->HasNode(key))
                m_parent->PlaceNode(key);
    }
    UpdateTrashNode(m_parent);
    return moved;
}

void clsBaumstrukt::MoveSelectedEntries() {
    clsStore* store = m_parent->Store();
    const auto& hooks = m_parent->Hooks();
    if (m_parent->Chooser() || !hooks.fnMoveDialog || !store || !store->db())
        return;
    const QList<long> ids = SelectedEntryIds();
    if (ids.isEmpty())
        return;
    // The dialog starts from the first entry, and a target of 0 or less means the dialog was
    // cancelled.
    const long target = hooks.fnMoveDialog(ids.constFirst());
    if (target <= 0)
        return;
    const QList<long> moved = MoveEntries(ids, target, QStringLiteral("Verschieben"));
    if (!moved.isEmpty()) {
        // The key is asked of the store, because a move may have merged the folder away.
        const QString key = keyOf(store, moved.constFirst());
        if (m_parent->Treeview()->HasNode(key))
            m_parent->Treeview()->SelectNode(key);
        m_parent->CallNodeClick();
    }
}

void clsBaumstrukt::CheckSelectedLinks() {
    const auto& hooks = m_parent->Hooks();
    clsStore* store = m_parent->Store();
    if (!hooks.fnCheckLink || !store || !store->db())
        return;
    // The selected bookmarks and those directly inside the selected folders, each once.
    QList<long> bookmarks;
    QSet<long> seen;
    for (const QString& key : EntryKeys(m_parent)) {
        const long id = IdOfNodeKey(key);
        if (key.startsWith(QLatin1String("fi_"))) {
            if (!seen.contains(id)) {
                bookmarks << id;
                seen.insert(id);
            }
            continue;
        }
        auto rs = store->db()->OpenRecordset(
            QStringLiteral("SELECT Id FROM Favoriten WHERE Parent=? AND Ordner=0 ORDER BY Id"), {qlonglong(id)});
        for (; !rs->EOF_(); rs->MoveNext())
            if (!seen.contains(long(rs->Int64(0)))) {
                bookmarks << long(rs->Int64(0));
                seen.insert(long(rs->Int64(0)));
            }
    }
    for (long id : bookmarks)
        hooks.fnCheckLink(id, false);
}

void clsBaumstrukt::SendSelected() {
    const auto& hooks = m_parent->Hooks();
    // Each pair holds the id and whether it is a folder.
    QList<std::pair<long, bool>> entries;
    for (const QString& key : EntryKeys(m_parent))
        entries << std::pair{IdOfNodeKey(key), key.startsWith(QLatin1String("fo_"))};
    if (entries.isEmpty())
        return;
    // The multi-entry hook is preferred. The single-entry one is used only for exactly one entry;
    // otherwise nothing is sent.
    if (hooks.fnSendMailEntries)
        hooks.fnSendMailEntries(entries);
    else if (hooks.fnSendMail && entries.size() == 1)
        hooks.fnSendMail(entries.constFirst().first, entries.constFirst().second);
}

void clsBaumstrukt::SelectFolderEntries() {
    BaumstrukturView* view = m_parent->Treeview();
    const QString current = view->SelectedKey();
    if (current.isEmpty())
        return;
    // A selected folder that is open stands for its content; otherwise the folder the node is in.
    QString folder =
        current.startsWith(QLatin1String("fo_")) && view->IsExpanded(current) ? current : view->ParentKey(current);
    // A collapsed top-level node has no parent, so its own level is taken.
    if (folder.isEmpty())
        folder = current;
    const long folderId = IdOfNodeKey(folder);
    clsStore* store = m_parent->Store();
    if (!store || !store->db() || folderId <= 0)
        return;
    QStringList keys;
    auto rs = store->db()->OpenRecordset(QStringLiteral("SELECT Id, Ordner FROM Favoriten WHERE Parent=?"),
                                         {qlonglong(folderId)});
    // Only children that are already shown are selected; unloaded ones are left out.
    for (; !rs->EOF_(); rs->MoveNext()) {
        const long id = long(rs->Int64(0));
        const QString key = rs->Int64(1) != 0 ? Loader::FolderKey(id) : Loader::BookmarkKey(id);
        if (view->HasNode(key))
            keys << key;
    }
    if (keys.isEmpty())
        return;
    // The current entry stays first when it is among them: the edit panel keeps showing it.
    if (keys.removeAll(current) > 0)
        keys.prepend(current);
    view->SelectNodes(keys);
}

// --- clsBaumstrukturCore ---------------------------------------------------------------------

bool clsBaumstrukturCore::DropEntries(const QStringList& draggedKeys, const QString& strTargetKey) {
    clsStore* store = Store();
    if (!store || !store->db() || strTargetKey.isEmpty() || !m_view->HasNode(strTargetKey))
        return false;
    // A folder is dropped into; a bookmark stands for its parent folder.
    const long target = strTargetKey.startsWith(QLatin1String("fo_"))
                            ? Loader::IdOfNodeKey(strTargetKey)
                            : Loader::IdOfNodeKey(m_view->ParentKey(strTargetKey));
    const QStringList keys = EntryKeys(this);
    QList<long> ids;
    for (const QString& key : keys)
        if (draggedKeys.contains(key) && !NodeInSubtree(Loader::FolderKey(target), key))
            ids << Loader::IdOfNodeKey(key);
    if (ids.isEmpty())
        return false;
    const QList<long> moved = m_commands->MoveEntries(ids, target, QStringLiteral("Verschieben"));
    if (moved.isEmpty())
        return false;
    const QString first = keyOf(store, moved.constFirst());
    if (m_view->HasNode(first))
        m_view->SelectNode(first);
    CallNodeClick();
    Q_EMIT Changed();
    return true;
}

bool clsBaumstrukturCore::UndoStep(bool blnRedo) {
    clsStore* store = Store();
    if (!store || !store->db())
        return false;
    clsUndo& undo = StoreUndo(store);
    if (blnRedo ? !undo.CanRedo() : !undo.CanUndo())
        return false;
    // An edit waiting in the panel is decided first, so that it becomes a step of its own and
    // cannot later be written over what the undo brought back.
    CallNodeClick();
    // The selection from before is the fallback when no entry touched by the step survives.
    const long before = SelectedId();
    const clsUndo::Result result = blnRedo ? undo.Redo() : undo.Undo();
    if (result != clsUndo::Result::Done)
        return false;
    // An undo can change any part of the store, so the whole tree is reloaded.
    LoadTree();
    long select = 0;
    // The first entry touched by the step that still exists is selected; failing that, the one
    // selected before, if it still exists.
    for (qint64 id : undo.LastIds())
        if (entryExists(store, long(id))) {
            select = long(id);
            break;
        }
    if (select == 0 && before > 0 && entryExists(store, before))
        select = before;
    if (select > 0)
        SelectEntry(select);
    UpdateTrashIcon();
    Q_EMIT Changed();
    return true;
}
