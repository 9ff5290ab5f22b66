/*
 * Carries out the tree's commands on the owning tree's current selection. Most commands first
 * check that a store is open and that the selected record is the selected id. They then change the
 * store inside a named undo step and update the shown nodes, either directly or by reloading a
 * level through the parent's GiveStruct and PlaceNode. Nodes are addressed by keys that the loader
 * builds from ids, and IdOfNodeKey reads the id back. Cut and paste share two values held on the
 * parent: the clipboard snapshot and the cut id, which CutBookmark sets and PasteBookmark
 * consumes. ShortCuts maps a key code and modifier bits to these commands.
 */
#include "tree/clsBaumstrukt.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "desktop/clsExecuteBrowser.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "store/clsUndo.h"
#include "tree/BaumstrukturView.h"
#include "tree/clsBaumstruktLoadStruct.h"
#include "tree/clsBaumstrukturCore.h"

#include <QRegularExpression>

namespace {
using Loader = clsBaumstruktLoadStruct;

// The title of the question boxes raised in this file, taken from kMessageCaption.
QString caption() {
    return QLatin1String(kMessageCaption);
}

// The query yields a valid value only when a row matches, so an id that is unknown, or that
// belongs to a bookmark, counts as no folder.
bool isFolder(clsStore* store, long lngId) {
    return store->db()
        ->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Id=? AND Ordner<>0"), {qlonglong(lngId)})
        .isValid();
}

// A copy of the record's values: later edits of the original do not change what is pasted.
std::unique_ptr<clsBookmark> Snapshot(const clsBookmark& r, clsStore* origin) {
    // Every date of the record is passed to FillData as text through DbDate, with the other values
    // copied one by one.
    const auto date = [](const QDateTime& d) { return DbDate(d).toString(); };
    auto copy = std::make_unique<clsBookmark>(origin);
    copy->FillData(r.lngId(), r.strTitel(), r.strURL(), r.strBeschreibung(), r.strStichworte(), r.blnFolder(),
                   r.blnTrash(), r.lngParent(), date(r.datLastAccess()), date(r.datAdded()), date(r.datEdited()),
                   date(r.datLastCheck()), r.lngHTTPStatus(), r.intBewertung(), date(r.datLastModified()));
    return copy;
}
} // namespace

// The loader's rule applies: the id is the text after the first three characters, and 0 when that
// text is not a number.
long clsBaumstrukt::IdOfNodeKey(const QString& strKey) {
    return Loader::IdOfNodeKey(strKey);
}

int clsBaumstrukt::SelectedEntryType() const {
    return m_parent->SelectedEntryType();
}

// Returns without adding anything in a tree that shows only folders, and when no folder can be
// found for the new entry.
void clsBaumstrukt::NewBookmark(long lngParent, const QString& strURL, const QString& strTitle, bool blnForceAdding) {
    clsStore* store = m_parent->Store();
    if (m_parent->ShowOnlyFolders() || !store || !store->db())
        return;
    // A parent id that is not a folder, such as a bookmark's id, is treated like 0, so the
    // selected folder is used instead.
    if (lngParent > 0 && !isFolder(store, lngParent))
        lngParent = 0;
    if (lngParent <= 0) {
        // When the selection yields no folder either, nothing is added.
        lngParent = m_parent->SelectedFolder(true);
        if (lngParent <= 0)
            return;
    }
    QString url = strURL;
    QString title = strTitle;
    bool titleGiven = !title.isEmpty();
    if (url.isEmpty()) {
        const QString clip = m_parent->Treeview()->ClipboardText();
        if (IsURL(clip)) {
            // Only the first line of the clipboard text becomes the address. An address taken this
            // way also serves as the title and counts as given, so no label edit is started.
            const qsizetype lineEnd = clip.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
            url = lineEnd < 0 ? clip : clip.left(lineEnd);
            if (title.isEmpty()) {
                title = url;
                titleGiven = true;
            }
        }
    }
    // The default title comes from the language table; titleGiven stays false, so the label opens
    // for editing below.
    if (title.isEmpty())
        title = GetLanguageText(QStringLiteral("DBNewBookmark"));
    store->cDatabaseData().RequireFolder(lngParent);
    const long id =
        store->cDatabaseData().AddFileToDb(lngParent, title, url, QString(), QString(), 0, blnForceAdding, false);

    BaumstrukturView* view = m_parent->Treeview();
    const QString folderKey = Loader::FolderKey(lngParent);
    if (view->HasNode(folderKey) && view->ChildCount(folderKey) > 0) {
        // The folder's level is in the tree already; reading it again would cost as long as
        // the folder is big.
        view->SelectNode(folderKey);
        view->ExpandNode(folderKey);
        m_parent->CallNodeClick();
    } else {
        // The folder's level is not yet in the tree, so the entry is selected through the parent,
        // which brings it into view.
        m_parent->SelectEntry(lngParent);
    }
    const QString key = Loader::BookmarkKey(id);
    // The node label is cut to 255 characters.
    view->AddNode(Loader::FolderKey(lngParent), key, title.left(255), QStringLiteral("file"));
    m_parent->PlaceNode(key);
    view->SelectNode(key);
    // The id is recorded only for a bookmark whose label is about to be edited.
    if (!titleGiven)
        m_parent->setLngJustCreated(id);
    m_parent->CallNodeClick();
    // The node is checked again after CallNodeClick, because the label edit needs the node to be
    // there.
    if (!titleGiven && view->HasNode(key))
        view->StartLabelEdit(key);
}

// The parameter is not read: the new folder always goes into the folder that SelectedFolder(true)
// yields.
void clsBaumstrukt::NewFolder(long) {
    clsStore* store = m_parent->Store();
    if (!store || !store->db())
        return;
    const long parent = m_parent->SelectedFolder(true);
    if (parent <= 0)
        return;
    const QString title = GetLanguageText(QStringLiteral("DBNewFolder"));
    store->cDatabaseData().RequireFolder(parent);
    const long id = store->cDatabaseData().AddFolderToDb(parent, title, QString(), QString(), 0, true, false);
    BaumstrukturView* view = m_parent->Treeview();
    const QString key = Loader::FolderKey(id);
    view->AddNode(Loader::FolderKey(parent), key, title, QStringLiteral("folder_c"));
    // When the view did not add the node, the folder exists only in the store; no selection or
    // label edit follows.
    if (!view->HasNode(key))
        return;
    m_parent->PlaceNode(key);
    view->SelectNode(key);
    m_parent->setLngJustCreated(id);
    m_parent->CallNodeClick();
    view->StartLabelEdit(key);
}

// Returns false for a key without an id, an empty or blank text, an entry that cannot be read, or
// a declined duplicate question. Returns true without writing when the text is unchanged.
bool clsBaumstrukt::Rename(const QString& strKey, const QString& strNewText) {
    clsStore* store = m_parent->Store();
    const long id = IdOfNodeKey(strKey);
    if (!store || !store->db() || id == 0)
        return false;
    // An empty label would leave an entry that cannot be seen in the tree.
    if (strNewText.trimmed().isEmpty())
        return false;
    std::unique_ptr<clsBookmark> loaded;
    // The selected record is renamed in place when it is the one meant, so its copy in memory
    // stays current. Otherwise a separate record is loaded for this call.
    clsBookmark* record = m_parent->lkhSelectedBookmark();
    if (record->lngId() != id) {
        loaded = store->cDatabaseRead().GetBookmarkWithId(id);
        record = loaded.get();
        // GetBookmarkWithId reports an entry that does not exist with the id 0.
        if (record->lngId() == 0)
            return false;
    }
    if (strNewText == record->strTitel())
        return true;
    // Only siblings under the same parent are compared. A duplicate title asks the user, who may
    // still go ahead.
    const bool exists = store->db()
                            ->Scalar(QStringLiteral("SELECT Id FROM Favoriten WHERE Parent=? AND Titel=?"),
                                     {qlonglong(record->lngParent()), strNewText})
                            .isValid();
    if (exists && !cErrors->Ask(GetLanguageText(QStringLiteral("AskItemWithTitleExists")), caption(), false))
        return false;
    clsUndoStep step(store, QStringLiteral("Umbenennen"));
    record->setStrTitel(strNewText);
    record->Save();
    step.Commit();
    // The node text is set and Changed emitted only for a separately loaded record, not for the
    // selected one.
    if (loaded) {
        m_parent->Treeview()->SetNodeText(strKey, record->strTitel());
        Q_EMIT m_parent->Changed();
    }
    m_parent->PlaceNode(strKey);
    return true;
}

void clsBaumstrukt::DeleteCurrentBookmarkOrFolder(bool blnSkipWarnings, bool blnNoTrash) {
    // A tree that picks a folder deletes nothing; with several nodes selected, DeleteSelected
    // takes over.
    if (m_parent->Chooser())
        return;
    if (MultiSelected()) {
        DeleteSelected(blnSkipWarnings, blnNoTrash);
        return;
    }
    clsStore* store = m_parent->Store();
    const long id = m_parent->SelectedId();
    clsBookmark* record = m_parent->lkhSelectedBookmark();
    if (!store || !store->db() || m_parent->SelectedEntryType() == 0 || id <= 0 || record->lngId() != id ||
        !record->blnCanDelete())
        return;
    // The key is read before the delete, because the node is moved or removed afterwards.
    const QString key = m_parent->Treeview()->SelectedKey();
    clsUndoStep step(store, QStringLiteral("Löschen"));
    // result below 0: nothing was deleted and the undo step is left uncommitted. result 0: the
    // entry is gone for good. Any other value: the id of the folder the entry went to, which is
    // given the full trash icon.
    const long result = store->cDatabaseData().DeleteEntry(id, blnSkipWarnings, blnNoTrash);
    if (result < 0)
        return;
    step.Commit();
    BaumstrukturView* view = m_parent->Treeview();
    if (result == 0) {
        // Gone for good: nothing is left to save.
        record->setChanged(false);
        view->RemoveNode(key);
        const QString trashKey = Loader::FolderKey(store->cDatabaseRead().GetTrashId());
        // The trash node's icon follows whether any children are left in it after the removal.
        if (view->HasNode(trashKey))
            view->SetNodeIcon(trashKey, view->ChildCount(trashKey) == 0 ? QStringLiteral("trash_empty")
                                                                        : QStringLiteral("trash_full"));
    } else {
        // The node is moved under the folder that now holds the entry.
        m_parent->SetParent(key, result, false);
        if (view->HasNode(Loader::FolderKey(result)))
            view->SetNodeIcon(Loader::FolderKey(result), QStringLiteral("trash_full"));
    }
    m_parent->CallNodeClick();
}

void clsBaumstrukt::EmptyCurrFolder() {
    if (m_parent->Chooser())
        return;
    clsStore* store = m_parent->Store();
    const long id = m_parent->SelectedId();
    if (!store || !store->db() || m_parent->SelectedEntryType() != 1 || id <= 0)
        return;
    // The trash question and undo name are chosen only when the selected record is the selected
    // folder and is the trash.
    const bool trash = m_parent->lkhSelectedBookmark()->lngId() == id && m_parent->lkhSelectedBookmark()->blnTrash();
    if (cSettings->blnAskWhenEmptyFolder() &&
        !cErrors->Ask(GetLanguageText(trash ? QStringLiteral("AskEmptyTrash") : QStringLiteral("AskEmptyFolder")),
                      caption(), false))
        return;
    m_parent->Treeview()->CollapseNode(m_parent->Treeview()->SelectedKey());
    {
        clsUndoStep step(store, trash ? QStringLiteral("Papierkorb leeren") : QStringLiteral("Ordner leeren"));
        store->cDatabaseData().EmptyFolder(id);
        step.Commit();
    }
    // The emptied folder's node is reloaded from the store.
    m_parent->GiveStruct(id, 2, false);
    if (cSettings->blnUseTrash()) {
        const long trashId = store->cDatabaseRead().GetTrashId();
        // With the trash on, the trash's node is reloaded too, unless the emptied folder was the
        // trash itself.
        if (trashId > 0 && trashId != id)
            m_parent->GiveStruct(trashId, 2, false);
    }
}

void clsBaumstrukt::CopyBookmark() {
    clsBookmark* record = m_parent->lkhSelectedBookmark();
    // Only a selected bookmark whose record matches the selected id is copied.
    if (m_parent->SelectedEntryType() != 2 || record->lngId() != m_parent->SelectedId())
        return;
    const auto& hooks = m_parent->Hooks();
    // The clipboard watch hook, when set, is turned off only while the address is written, so the
    // program's own copy is not taken up by it.
    if (hooks.fnWatchClipboardDisabled)
        hooks.fnWatchClipboardDisabled(true);
    m_parent->Treeview()->SetClipboardText(record->strURL());
    if (hooks.fnWatchClipboardDisabled)
        hooks.fnWatchClipboardDisabled(false);
    // The snapshot replaces any earlier clipboard entry; folders never get one.
    if (!record->blnFolder())
        m_parent->setLkhClipboard(Snapshot(*record, m_parent->Store()));
}

void clsBaumstrukt::CutBookmark() {
    clsStore* store = m_parent->Store();
    const long id = m_parent->SelectedId();
    clsBookmark* record = m_parent->lkhSelectedBookmark();
    // Several selected entries go to CutSelected, except in a tree that picks a folder.
    if (!m_parent->Chooser() && MultiSelected()) {
        CutSelected();
        return;
    }
    if (m_parent->Chooser() || m_parent->SelectedEntryType() != 2 || !store || !store->db() || record->lngId() != id)
        return;
    CopyBookmark();
    // Without a snapshot there is nothing to paste later, so nothing is moved.
    if (!m_parent->lkhClipboard())
        return;
    // The entry itself goes to the trash until it is pasted, so closing the program before the
    // paste loses nothing; without a trash it stays where it is until then.
    m_parent->setLngCutId(id);
    const long trash = store->cDatabaseRead().GetTrashId();
    // An entry that is the trash or lies below it is not deleted again.
    const bool inTrash = trash > 0 && (id == trash || store->cDatabaseRead().EntryIsChild(id, trash));
    if (cSettings->blnUseTrash() && !inTrash) {
        clsUndoStep step(store, QStringLiteral("Ausschneiden"));
        // The delete skips warnings and uses the trash; it opens its own undo step inside this
        // one.
        DeleteCurrentBookmarkOrFolder(true, false);
        step.Commit();
    }
}

void clsBaumstrukt::PasteBookmark() {
    // PasteCut comes first and returns true when it moved entries that were cut as a group.
    if (PasteCut())
        return;
    clsStore* store = m_parent->Store();
    clsBookmark* clip = m_parent->lkhClipboard();
    if (m_parent->Chooser() || !store || !store->db() || !clip || clip->blnFolder())
        return;
    clsUndoStep step(store, QStringLiteral("Einfügen"));
    const long target = m_parent->SelectedFolder(true);
    if (target <= 0)
        return;
    // A cut entry that still exists is moved out to the target; once it is gone (the trash was
    // emptied) its copy is pasted instead.
    const long cut = m_parent->lngCutId();
    // The cut id is cleared first, so the next paste uses the snapshot copy. For example, with cut
    // 7 in the trash and target folder 3, entry 7 is moved to 3, its old node is removed and
    // folder 3 is reloaded. When 7 already lies in 3, nothing changes.
    if (cut > 0) {
        m_parent->setLngCutId(0);
        const auto entry = store->cDatabaseRead().GetBookmarkWithId(cut);
        // An id that no longer matches means the entry is gone, so the copy path below runs.
        if (entry->lngId() == cut && !entry->blnFolder()) {
            if (entry->lngParent() != target && store->cDatabaseData().MoveEntry(cut, target)) {
                step.Commit();
                m_parent->Treeview()->RemoveNode(Loader::BookmarkKey(cut));
                m_parent->GiveStruct(target, 2, true);
                m_parent->PlaceNode(Loader::BookmarkKey(cut));
            }
            return;
        }
    }
    // The placeholder row and the snapshot's values are written in one transaction. Save
    // overwrites the placeholder title, and each paste makes a new row because the snapshot takes
    // each new id.
    auto trans = store->db()->BeginTrans();
    const long id = store->cDatabaseData().AddFileToDb(target, QStringLiteral("**"), QString(), QString(), QString(), 0,
                                                       true, false);
    clip->setLngId(id);
    clip->setLngParent(target);
    clip->Save();
    trans->Commit();
    step.Commit();
    m_parent->GiveStruct(target, 2, true);
    m_parent->PlaceNode(Loader::BookmarkKey(id));
}

void clsBaumstrukt::MoveSelected() {
    if (MultiSelected()) {
        MoveSelectedEntries();
        return;
    }
    clsStore* store = m_parent->Store();
    const auto& hooks = m_parent->Hooks();
    clsBookmark* record = m_parent->lkhSelectedBookmark();
    const long id = m_parent->SelectedId();
    if (m_parent->Chooser() || !hooks.fnMoveDialog || !store || !store->db() || id <= 0 || record->lngId() != id ||
        !record->blnCanDelete())
        return;
    const QString key = m_parent->Treeview()->SelectedKey();
    const long parent = record->lngParent();
    const long target = hooks.fnMoveDialog(id);
    // Refused when no folder was chosen, when the entry already lies in the chosen folder, when it
    // is the entry itself, or when it is a folder below the entry, which would make a loop.
    if (target <= 0 || target == parent || target == id || store->cDatabaseRead().EntryIsChild(target, id))
        return;
    clsUndoStep step(store, QStringLiteral("Verschieben"));
    if (store->cDatabaseData().MoveEntry(id, target)) {
        step.Commit();
        m_parent->SetParent(key, target, false);
    }
}

bool clsBaumstrukt::OpenLinkWithBrowser(int intBrowser) {
    if (m_parent->SelectedEntryType() != 2 || !cExecuteBrowser)
        return false;
    const QString key = m_parent->Treeview()->SelectedKey();
    if (!cExecuteBrowser->ExecuteBookmark(m_parent->SelectedId(), intBrowser, m_parent->Store()))
        return false;
    // The node is marked visited only when the browser was started.
    m_parent->MarkVisited(key);
    return true;
}

void clsBaumstrukt::CheckCurrentLink() {
    const auto& hooks = m_parent->Hooks();
    if (!hooks.fnCheckLink)
        return;
    if (MultiSelected()) {
        CheckSelectedLinks();
        return;
    }
    // A bookmark is checked alone (false); otherwise the folder the selection points to is checked
    // with its contents (true).
    if (m_parent->SelectedEntryType() == 2) {
        hooks.fnCheckLink(m_parent->SelectedId(), false);
        return;
    }
    const long folder = m_parent->SelectedFolder(false);
    if (folder > 0)
        hooks.fnCheckLink(folder, true);
}

// Only the status and the address are used, to pick the same icon the loader would give.
void clsBaumstrukt::cCheckLinks_Progress(int, int, const QString& strURL, long lngStatus, long lngBookmarkId) {
    const QString key = Loader::BookmarkKey(lngBookmarkId);
    if (m_parent->Treeview()->HasNode(key))
        m_parent->Treeview()->SetNodeIcon(key, Loader::BookmarkIcon(lngStatus, strURL));
}

void clsBaumstrukt::ResetHTTPStatus() {
    clsBookmark* record = m_parent->lkhSelectedBookmark();
    if (m_parent->SelectedEntryType() != 2 || record->lngId() != m_parent->SelectedId())
        return;
    record->setLngHTTPStatus(0);
    // The node goes back to the generic icon, not to a site icon.
    m_parent->Treeview()->SetNodeIcon(record->strKey(), QStringLiteral("file"));
}

void clsBaumstrukt::SendCurrentBookmarkOrFolder() {
    const auto& hooks = m_parent->Hooks();
    if (MultiSelected()) {
        SendSelected();
        return;
    }
    const int type = m_parent->SelectedEntryType();
    // A folder is sent with true, a bookmark with false; with no selection nothing is sent.
    if (hooks.fnSendMail && type != 0)
        hooks.fnSendMail(m_parent->SelectedId(), type == 1);
}

void clsBaumstrukt::ShowProperties() {
    const auto& hooks = m_parent->Hooks();
    if (hooks.fnShowProperties && m_parent->SelectedEntryType() == 2)
        hooks.fnShowProperties(m_parent->SelectedId());
}

bool clsBaumstrukt::ShortCuts(int& intKeycode, int intShift) {
    BaumstrukturView* view = m_parent->Treeview();
    // An empty tree handles no key.
    if (view->NodeCount() == 0)
        return false;
    // A tree that picks a folder for its dialog leaves entries where they are: these keys are
    // not its own.
    if (m_parent->Chooser() &&
        (intKeycode == vbKeyDelete ||
         (intShift == vbCtrlMask && (intKeycode == 'X' || intKeycode == 'V' || intKeycode == 'M'))))
        return false;
    const int type = SelectedEntryType();
    // This reports the key as handled even when no browser could be started.
    const auto openWith = [this](int browser) {
        OpenLinkWithBrowser(browser);
        return true;
    };
    switch (intShift) {
    case 0:
        switch (intKeycode) {
        case vbKeyReturn:
            return openWith(-1);
        case vbKeyInsert:
            NewBookmark(0, QString(), QString(), true);
            return true;
        case vbKeyDelete:
            DeleteCurrentBookmarkOrFolder(false, false);
            return true;
        case vbKeyApps:
            view->ShowPopupMenu();
            return true;
        case vbKeyF2:
            if (!view->SelectedKey().isEmpty())
                view->StartLabelEdit(view->SelectedKey());
            return true;
        // F5 reloads the whole tree and selects the entry that was selected before, when there was
        // one.
        case vbKeyF5: {
            const long id = m_parent->SelectedId();
            m_parent->LoadTree();
            if (id > 0)
                m_parent->SelectEntry(id);
            return true;
        }
        default:
            return false;
        }
    case vbShiftMask:
        switch (intKeycode) {
        case vbKeyInsert:
            NewFolder();
            return true;
        case vbKeyDelete:
            // Shift+Delete empties a selected folder and deletes a bookmark without using the
            // trash. With nothing selected, the key still counts as handled.
            if (type == 1)
                EmptyCurrFolder();
            else if (type == 2)
                DeleteCurrentBookmarkOrFolder(false, true);
            return true;
        case vbKeyF1:
        case '1':
            return openWith(0);
        case vbKeyF2:
        case '2':
            return openWith(1);
        case vbKeyF3:
        case '3':
            return openWith(2);
        case vbKeyF4:
        case '4':
            return openWith(3);
        case vbKeyF10:
            view->ShowPopupMenu();
            return true;
        default:
            return false;
        }
    case vbCtrlMask:
        switch (intKeycode) {
        case vbKeyDelete:
            ResetHTTPStatus();
            return true;
        case 'A':
            // Ctrl+A selects, as everywhere else; the new folder moved to Ctrl+Shift+N. A tree
            // that picks one folder selects no more than that and keeps its old key.
            if (m_parent->Chooser())
                NewFolder();
            else
                SelectFolderEntries();
            return true;
        case 'C':
            CopyBookmark();
            return true;
        case 'M':
            // Not offered until the move dialog is there.
            if (!m_parent->Hooks().fnMoveDialog)
                return false;
            MoveSelected();
            return true;
        case 'N':
            NewBookmark(0, QString(), QString(), true);
            return true;
        case 'P':
            CheckCurrentLink();
            return true;
        case 'S':
            SendCurrentBookmarkOrFolder();
            return true;
        case 'V':
            PasteBookmark();
            return true;
        case 'X':
            CutBookmark();
            return true;
        default:
            return false;
        }
    // Only Ctrl+Shift+N is handled with this pair of modifiers.
    case vbCtrlMask | vbShiftMask:
        if (intKeycode != 'N')
            return false;
        NewFolder();
        return true;
    case vbAltMask:
        if (intKeycode != vbKeyReturn)
            return false;
        ShowProperties();
        return true;
    default:
        return false;
    }
}
