#pragma once
// The commands a user applies to the selected entry of a tree, and the tree's keyboard table.
// Each works on the owning tree's selection, changes the store and then brings the shown tree
// in line. A command whose precondition fails silently does nothing.

#include <QList>
#include <QString>

class clsBaumstrukturCore;

class clsBaumstrukt {
public:
    explicit clsBaumstrukt(clsBaumstrukturCore* parent) : m_parent(parent) {}
    clsBaumstrukturCore* Parent() const { return m_parent; }

    // Key codes as the keyboard table names them, and the modifier bits of ShortCuts.
    enum Key {
        vbKeyReturn = 13,
        vbKeyInsert = 45,
        vbKeyDelete = 46,
        vbKeyApps = 93,
        vbKeyF1 = 112,
        vbKeyF2 = 113,
        vbKeyF3 = 114,
        vbKeyF4 = 115,
        vbKeyF5 = 116,
        vbKeyF10 = 121,
    };
    enum Shift { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

    static long IdOfNodeKey(const QString& strKey);
    // The message when an entry is to be saved without a title.
    static QString EmptyTitleText() {
        return QStringLiteral("Bitte geben Sie einen Titel ein. Ein Eintrag ohne Titel kann nicht gespeichert werden.");
    }
    int SelectedEntryType() const;

    // A bookmark in lngParent (0: beside or inside the selection). Without an address the
    // clipboard's text is taken when it looks like one; without a title the label opens for
    // editing. blnForceAdding off keeps an existing bookmark of the same title instead.
    void NewBookmark(long lngParent, const QString& strURL, const QString& strTitle, bool blnForceAdding);
    void NewFolder(long lngParent = 0);
    // Rename of the entry behind strKey to strNewText; false when the user declined.
    bool Rename(const QString& strKey, const QString& strNewText);
    void DeleteCurrentBookmarkOrFolder(bool blnSkipWarnings, bool blnNoTrash);
    void EmptyCurrFolder();
    void CopyBookmark();
    void CutBookmark();
    void PasteBookmark();
    // Only offered while the move dialog is there (BaumstrukturHooks::fnMoveDialog).
    void MoveSelected();
    // 0 standard browser, 1 to 3 the browser slots, -1 the configured browser.
    bool OpenLinkWithBrowser(int intBrowser);
    void CheckCurrentLink();
    void ResetHTTPStatus();
    void SendCurrentBookmarkOrFolder();
    void ShowProperties();
    // Progress of a link check: the checked bookmark's node gets the icon of its new status.
    void cCheckLinks_Progress(int intCheckedCount, int intTotalCount, const QString& strText, long lngStatus,
                              long lngBookmarkId);

    // The keyboard table; true when the key was handled.
    bool ShortCuts(int& intKeycode, int intShift);

    // Several selected entries (clsBaumstruktMulti.cpp). The commands above hand over to these
    // while more than one node is selected; each is one question, one transaction, one undo step.
    // The entries a command acts on: the main folder and the trash stay out, and an entry whose
    // folder is selected too goes with its folder only.
    QList<long> SelectedEntryIds() const;
    bool MultiSelected() const;
    void DeleteSelected(bool blnSkipWarnings, bool blnNoTrash);
    void CutSelected();
    // Moves the cut entries into the selected folder; false when nothing was cut.
    bool PasteCut();
    void MoveSelectedEntries();
    // Moves entries into a folder; the ids that moved.
    QList<long> MoveEntries(const QList<long>& ids, long lngTarget, const QString& strCaption);
    void CheckSelectedLinks();
    void SendSelected();
    // Selects the bookmarks and folders of the current node's folder.
    void SelectFolderEntries();

private:
    clsBaumstrukturCore* m_parent;
};
