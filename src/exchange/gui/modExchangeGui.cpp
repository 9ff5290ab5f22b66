/*
 * Dialog helpers shared by the exchange windows. ShowFileDialog and AskTextInput first consult a
 * function-local static hook; once one is set it answers every later call instead of the real
 * dialog, until an empty function is set. The other functions bind widgets to the open store and
 * to the file system. They prepare a store folder tree, redirect Enter to an action button, build
 * and navigate a folder-only file-system view, pick a start folder, and end an import or export as
 * the settings say.
 */
#include "exchange/gui/modExchangeGui.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "store/clsStore.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/gui/modMainWindow.h"
#include "tree/gui/modSelectFolder.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

namespace {
// A function-local static exists from its first use, so setting or reading a hook never depends on
// the order in which globals are initialised.
std::function<QString(const FileDialogRequest&)>& fileHook() {
    static std::function<QString(const FileDialogRequest&)> hook;
    return hook;
}
std::function<std::optional<QString>(const QString&)>& textHook() {
    static std::function<std::optional<QString>(const QString&)> hook;
    return hook;
}
} // namespace

void SetFileDialogHook(std::function<QString(const FileDialogRequest&)> hook) {
    fileHook() = std::move(hook);
}

void SetTextInputHook(std::function<std::optional<QString>(const QString&)> hook) {
    textHook() = std::move(hook);
}

// Takes the text as pairs of name and patterns and joins Qt filters with ";;". Example: "Netscape
// (*.htm;*.html)|*.htm;*.html" splits into two parts; the patterns become "*.htm *.html", the name
// is cut before "(" to "Netscape", giving "Netscape (*.htm *.html)". A trailing name without
// patterns is dropped because the loop needs i + 1.
QString QtFileFilter(const QString& strFilter) {
    const QStringList parts = strFilter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // In a Qt filter "*.*" matches only names containing a dot; "*" lets "all files" match
        // every file.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        QString name = parts.at(i);
        const qsizetype paren = name.indexOf(QLatin1Char('('));
        if (paren >= 0)
            name = name.left(paren).trimmed();
        out << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return out.join(QStringLiteral(";;"));
}

QString ShowFileDialog(QWidget* owner, const FileDialogRequest& request) {
    if (fileHook())
        return fileHook()(request);
    QFileDialog dialog(owner, request.strCaption);
    dialog.setAcceptMode(request.blnSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.blnSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFileFilter(request.strFilter));
    // Only sidebar folders that exist are added, after the dialog's own entries.
    if (!request.sidebarFolders.isEmpty()) {
        QList<QUrl> urls = dialog.sidebarUrls();
        for (const QString& folder : request.sidebarFolders)
            if (FolderExists(folder))
                urls << QUrl::fromLocalFile(folder);
        dialog.setSidebarUrls(urls);
    }
    // A preset file that exists wins over the start folder; it is made absolute so the dialog
    // selects the right file.
    if (!request.strFile.isEmpty() && FileExists(request.strFile)) {
        dialog.selectFile(QFileInfo(request.strFile).absoluteFilePath());
    } else if (!request.strStartFolder.isEmpty() && FolderExists(request.strStartFolder)) {
        dialog.setDirectory(request.strStartFolder);
    }
    // Both cancelling and accepting with nothing selected give an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

std::optional<QString> AskTextInput(QWidget* owner, const QString& strPrompt, const QString& strCaption) {
    if (textHook())
        return textHook()(strPrompt);
    bool ok = false;
    // ok is false only on cancel; an accepted empty line returns an empty string, not nullopt.
    const QString text = QInputDialog::getText(owner, strCaption, strPrompt, QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString ProgramTemplatesFolder() {
    return AddBackslash(ProgramDataFolder() + QStringLiteral("templates"));
}

QString UserTemplatesFolder() {
    return AddBackslash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                        QStringLiteral("/templates"));
}

// The main window's reload callback may be unset, and then nothing happens.
void NeedToReloadMainStruct() {
    if (MainWindow().needToReloadStruct)
        MainWindow().needToReloadStruct();
}

namespace {
class EnterRunsAction : public QObject {
public:
    EnterRunsAction(QObject* parent, QAbstractButton* action) : QObject(parent), m_action(action) {}

protected:
    // Return or Enter with no modifier other than the keypad flag (the numpad Enter key carries
    // it) clicks the action and is always consumed, even when the button is disabled or hidden, so
    // the tree never sees it. Other keys are let through by returning false.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (m_action && m_action->isEnabled() && m_action->isVisible())
            m_action->click();
        return true;
    }

private:
    // The QPointer becomes null if the button is deleted before the tree, so the click is skipped
    // then.
    QPointer<QAbstractButton> m_action;
};
} // namespace

// The filter object is a child of the tree widget and is deleted with it; a control without a tree
// widget gets no filter.
void RunOnEnter(ctlBaumstruktur* tree, QAbstractButton* action) {
    // Installed after the tree's own filter, so it sees the key first.
    if (QTreeWidget* view = tree->Treeview())
        view->installEventFilter(new EnterRunsAction(view, action));
}

void PrepareStoreTree(ctlBaumstruktur* tree) {
    tree->setShowOnlyFolders(true);
    AttachTreeToStore(tree);
    // Without a main window that already filled it (tests, a window opened on its own), the
    // tree still has to show the open store.
    if (tree->NodeCount() == 0 && MainStore() && MainStore()->db())
        tree->LoadTree();
    // Every Changed of this tree asks the main window to reload; the connection's context is the
    // tree, so it ends with the tree.
    QObject::connect(tree, &ctlBaumstruktur::Changed, tree, [] { NeedToReloadMainStruct(); });
}

QTreeView* MakeFolderView(QWidget* parent, const QString& strObjectName) {
    auto* view = new QTreeView(parent);
    view->setObjectName(strObjectName);
    auto* model = new QFileSystemModel(view);
    // Only folders and drives are listed, without files and without the "." and ".." entries.
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setRootPath(QDir::rootPath());
    view->setModel(model);
    // Every column after the first, name column is hidden, leaving a plain folder tree.
    for (int column = 1; column < model->columnCount(); ++column)
        view->hideColumn(column);
    view->header()->hide();
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    return view;
}

QString FolderViewPath(QTreeView* view) {
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    const QModelIndex index = view->currentIndex();
    if (!model || !index.isValid())
        return QString();
    // Gives the selection in native separators with the trailing separator added by AddBackslash.
    return AddBackslash(QDir::toNativeSeparators(model->filePath(index)));
}

bool SetFolderViewPath(QTreeView* view, const QString& strFolder) {
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    if (!model || strFolder.isEmpty() || !FolderExists(strFolder))
        return false;
    // The path is made absolute and cleaned before lookup; a path the model cannot map gives an
    // invalid index and false.
    const QModelIndex index = model->index(QDir::cleanPath(QFileInfo(strFolder).absoluteFilePath()));
    if (!index.isValid())
        return false;
    view->setCurrentIndex(index);
    view->expand(index);
    view->scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

QString StartFolder(const QString& strRemembered) {
    if (!strRemembered.isEmpty() && FolderExists(strRemembered))
        return strRemembered;
    const QString favorites = GetFavoritesFolder();
    if (!favorites.isEmpty() && FolderExists(favorites))
        return favorites;
    return QDir::homePath();
}

// After an import the main window is always told first. With the message setting off, the dialog
// is accepted and closes, and its tree is not reloaded. With it on, the dialog stays open and,
// after an import, its tree reloads.
void FinishExchange(QDialog* dialog, bool blnImport, ctlBaumstruktur* tree) {
    if (blnImport)
        NeedToReloadMainStruct();
    if (!(blnImport ? cSettings->blnMessageAfterImport() : cSettings->blnMessageAfterExport())) {
        dialog->accept();
        return;
    }
    if (blnImport) {
        cErrors->Info(GetLanguageText(QStringLiteral("ImportSucess")),
                      GetLanguageText(QStringLiteral("ImportCaption")));
        if (tree)
            tree->LoadTree();
    } else {
        cErrors->Info(GetLanguageText(QStringLiteral("ExportSucess")),
                      GetLanguageText(QStringLiteral("ExportCaption")));
    }
}
