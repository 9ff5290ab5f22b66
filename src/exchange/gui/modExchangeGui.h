#pragma once
// What the exchange windows share: the file dialog and the input box behind one seam that tests
// can script, the templates folders, and binding an embedded folder tree to the open store.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;
class ctlBaumstruktur;

struct FileDialogRequest {
    bool blnSave = false;
    QString strCaption;
    // The filter as kept in the language table: "Text (*.a;*.b)|*.a;*.b|Alle Dateien (*.*)|*.*".
    QString strFilter;
    // The preset file (used only when it exists) and the folder to start in otherwise.
    QString strFile;
    QString strStartFolder;
    // Extra places offered beside the dialog's own list.
    QStringList sidebarFolders;
};

// The chosen file, or "" when the dialog was cancelled or failed. Open dialogs accept existing
// files only; save dialogs only paths whose folder exists.
QString ShowFileDialog(QWidget* owner, const FileDialogRequest& request);
// A line of text from an input box; nullopt when cancelled.
std::optional<QString> AskTextInput(QWidget* owner, const QString& strPrompt, const QString& strCaption);

// Tests answer instead of the real dialogs; an empty function restores them.
void SetFileDialogHook(std::function<QString(const FileDialogRequest&)> hook);
void SetTextInputHook(std::function<std::optional<QString>(const QString& strPrompt)> hook);

// "Netscape (*.htm;*.html)|*.htm;*.html|Alle Dateien (*.*)|*.*" -> Qt's "Netscape (*.htm *.html);;Alle Dateien (*)".
QString QtFileFilter(const QString& strFilter);

// The install's templates folder and the user's own one beside the program's data; each with a
// trailing separator.
QString ProgramTemplatesFolder();
QString UserTemplatesFolder();

// A dialog's folder tree on the open store: folders only, loaded, the main window's folder
// selected; its Changed event tells the main window to reload its tree.
void PrepareStoreTree(ctlBaumstruktur* tree);
// Enter in a dialog's folder tree presses the dialog's action button (the tree itself would
// swallow it, as it does in the main window).
class QAbstractButton;
void RunOnEnter(ctlBaumstruktur* tree, QAbstractButton* action);
// Tells the main window that the store's tree changed under it.
void NeedToReloadMainStruct();

class QTreeView;
// The folder list of the favorites dialogs: the file system's folders in a tree.
QTreeView* MakeFolderView(QWidget* parent, const QString& strObjectName);
// The selected folder with its trailing separator, "" when none.
QString FolderViewPath(QTreeView* view);
// Selects and shows a folder; false when it does not exist.
bool SetFolderViewPath(QTreeView* view, const QString& strFolder);
// The remembered folder when it exists, else the favorites folder, else the home folder.
QString StartFolder(const QString& strRemembered);

class QDialog;
// After a successful import or export: the main window learns of an import; then either the
// success box (and, after an import, the dialog's tree reloads to show the new folders) or the
// dialog closes, as the user's settings say.
void FinishExchange(QDialog* dialog, bool blnImport, ctlBaumstruktur* tree);
