/*
 * Implements the bookmark tree control: a QTreeWidget whose nodes are addressed by string keys
 * through m_items, filled and changed by clsBaumstrukturCore (m_core) through the view methods
 * AddNode, RemoveNode, SelectNode and the others. User input goes the other way: key presses,
 * mouse clicks, menu actions and drops are turned into core calls, mostly through RunCommand,
 * which runs them under cErrors->Guard and emits Changed for commands that alter the store. While
 * m_updating is above zero, new nodes wait in m_pending and are attached by Flush, which each
 * structural method calls first so that it sees real parents and children. The Busy counter marks
 * changes the control makes itself, so that OnCurrentItemChanged does not report them as the
 * user's clicks. Moving entries inside the tree is a hand-made drag (mouse grab, a floating image
 * label, auto-scroll and auto-expand timers) that ends in the core's DropEntry or DropEntries.
 */
#include "tree/ctlBaumstruktur.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/gui/modMenuKeys.h"
#include "core/gui/modWindowsGui.h"
#include "core/modBrowserDefaults.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "store/clsUndo.h"
#include "net/clsSiteIcons.h"
#include "tree/clsBaumstruktLoadStruct.h"
#include "tree/gui/modSiteIconView.h"
#include "tree/modAddresses.h"
#include "tree/modOpenAll.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Custom roles that BaumNode::data answers from its own members; the label delegate reads KeyRole
// to know which node was renamed.
constexpr int KeyRole = Qt::UserRole;
constexpr int IconRole = Qt::UserRole + 1;
using Loader = clsBaumstruktLoadStruct;

// Qt's key and modifiers as the keyboard table counts them.
int VirtualKey(const QKeyEvent* e) {
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter)
        return clsBaumstrukt::vbKeyReturn;
    if (k == Qt::Key_Insert)
        return clsBaumstrukt::vbKeyInsert;
    if (k == Qt::Key_Delete)
        return clsBaumstrukt::vbKeyDelete;
    if (k == Qt::Key_Menu)
        return clsBaumstrukt::vbKeyApps;
    // Qt numbers F1 to F24 consecutively, so the offset carries over: Key_F3 gives vbKeyF1 + 2.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return clsBaumstrukt::vbKeyF1 + (k - Qt::Key_F1);
    // Qt reports letter keys by their upper-case code whatever the Shift state, so Ctrl+a and
    // Ctrl+Shift+A both arrive here as Key_A and differ only in ShiftState.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;
    // With Shift held the digit keys report their shifted characters, which differ by layout.
    if (e->modifiers() & Qt::ShiftModifier) {
        switch (k) {
        case Qt::Key_Exclam:
            return '1';
        case Qt::Key_At:
        case Qt::Key_QuoteDbl:
            return '2';
        case Qt::Key_NumberSign:
        case Qt::Key_section:
            return '3';
        case Qt::Key_Dollar:
            return '4';
        default:
            break;
        }
    }
    // Zero means the keyboard table has no entry for this key; OnKeyPress then does not call
    // ShortCuts at all.
    return 0;
}

// Builds the modifier mask the keyboard table expects, one bit per held key: Ctrl+Shift gives
// vbShiftMask | vbCtrlMask, and no modifier gives 0.
int ShiftState(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier)
        s |= clsBaumstrukt::vbShiftMask;
    if (m & Qt::ControlModifier)
        s |= clsBaumstrukt::vbCtrlMask;
    if (m & Qt::AltModifier)
        s |= clsBaumstrukt::vbAltMask;
    return s;
}

// Translates the few built-in icon keys into icon theme names, so that IconForKey can prefer the
// desktop theme; keys not in the table get no name here and depend on the program's own files.
QString ThemeNameOf(const QString& icon) {
    static const QHash<QString, QString> names{{QStringLiteral("folder_c"), QStringLiteral("folder")},
                                               {QStringLiteral("folder_o"), QStringLiteral("folder-open")},
                                               {QStringLiteral("trash_empty"), QStringLiteral("user-trash")},
                                               {QStringLiteral("trash_full"), QStringLiteral("user-trash-full")},
                                               {QStringLiteral("file"), QStringLiteral("text-html")},
                                               {QStringLiteral("not_found"), QStringLiteral("dialog-error")}};
    return names.value(icon);
}
} // namespace

// A node: its key and icon key are plain members, so that a level of thousands of bookmarks
// costs one text per item instead of a list of stored values.
class BaumNode : public QTreeWidgetItem {
public:
    // Distinct item type, checked by KeyOfItem before it casts, so that an item of another type
    // never has its members read.
    static constexpr int Type = QTreeWidgetItem::UserType + 1;
    // The editable flag lets editItem open the label editor even though the view itself has no
    // edit triggers.
    BaumNode(const QString& strKey, const QString& strText, const QString& strIcon)
        : QTreeWidgetItem(Type), m_strKey(strKey), m_strIcon(strIcon) {
        setText(0, strText);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    }
    // The icon is computed on every paint from the icon key instead of being stored in the item,
    // so a site icon that arrives later appears as soon as the viewport repaints.
    QVariant data(int column, int role) const override {
        if (column == 0) {
            switch (role) {
            case Qt::DecorationRole:
                return ctlBaumstruktur::IconForKey(m_strIcon);
            case KeyRole:
                return m_strKey;
            case IconRole:
                return m_strIcon;
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }
    const QString& Key() const { return m_strKey; }
    const QString& IconKey() const { return m_strIcon; }
    // emitDataChanged is needed because the key is not set through setData: without it the view
    // would keep painting the old icon until something else redraws the row.
    void SetIconKey(const QString& strIcon) {
        m_strIcon = strIcon;
        emitDataChanged();
    }

private:
    QString m_strKey;
    QString m_strIcon;
};

// Marks changes the control makes itself, so that they do not count as the user's selection.
class ctlBaumstruktur::Busy {
public:
    // Counts nesting, so a Busy inside another Busy keeps m_programmatic above zero until the
    // outer one ends; copying is deleted so that one guard cannot decrement the count twice.
    explicit Busy(ctlBaumstruktur* c) : m_c(c) { ++m_c->m_programmatic; }
    ~Busy() { --m_c->m_programmatic; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    ctlBaumstruktur* m_c;
};

// The label editor: the new text is not written into the item; the control decides once the
// editor has closed (the rename may ask a question first).
class ctlBaumstruktur::LabelDelegate : public QStyledItemDelegate {
public:
    // Keeps a plain pointer to the control; the delegate is created with the control as its
    // parent, so the two go together.
    explicit LabelDelegate(ctlBaumstruktur* c) : QStyledItemDelegate(c), m_c(c) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The editor is remembered so that LabelEditing can tell whether it is still visible and
        // OnKeyPress can keep Enter and Escape for it.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_c->m_labelEditor = editor;
        return editor;
    }
    // The model is left untouched: the edited text is only handed to the core after the editor has
    // closed. The queued call lets the close finish first, and the QPointer copy makes the call do
    // nothing if the control has been destroyed meanwhile.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // An editor that is not a line edit reports nothing, so no rename reaches the core.
        if (!line)
            return;
        const QString key = index.data(KeyRole).toString();
        const QString text = line->text();
        QPointer<ctlBaumstruktur> c = m_c;
        QMetaObject::invokeMethod(
            m_c,
            [c, key, text] {
                if (c)
                    c->OnLabelEdited(key, text);
            },
            Qt::QueuedConnection);
    }

private:
    ctlBaumstruktur* m_c;
};

ctlBaumstruktur::ctlBaumstruktur(QWidget* parent)
    : QWidget(parent), m_core(std::make_unique<clsBaumstrukturCore>(this)) {
    setObjectName(QStringLiteral("ctlBaumstruktur"));

    // The tree is created in code and named, since objects are looked up by these names.
    trvBaumstruktur = new QTreeWidget(this);
    trvBaumstruktur->setObjectName(QStringLiteral("trvBaumstruktur"));
    trvBaumstruktur->setColumnCount(1);
    trvBaumstruktur->setHeaderHidden(true);
    trvBaumstruktur->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing is started by StartLabelEdit alone; no click or key opens the editor by itself.
    trvBaumstruktur->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Internal moves are not Qt drag and drop: OnMouse handles them by hand. The viewport still
    // accepts drops from other programs, which eventFilter routes to OnExternalDrop.
    trvBaumstruktur->setDragDropMode(QAbstractItemView::NoDragDrop);
    // The right button is handled on its press, the menu key by the keyboard table.
    trvBaumstruktur->setContextMenuPolicy(Qt::PreventContextMenu);
    trvBaumstruktur->setUniformRowHeights(true);
    // Double clicks on folders open and close them here; the itemDoubleClicked handler below opens
    // bookmarks.
    trvBaumstruktur->setExpandsOnDoubleClick(true);
    trvBaumstruktur->viewport()->setAcceptDrops(true);
    // A site icon that arrives (or goes) shows at once.
    connect(clsSiteIcons::Notifier(), &clsSiteIconsNotifier::IconChanged, trvBaumstruktur->viewport(),
            [this] { trvBaumstruktur->viewport()->update(); });
    auto* delegate = new LabelDelegate(this);
    trvBaumstruktur->setItemDelegate(delegate);
    // Escape closes the editor with RevertModelCache, which is reported to the core as a cancel; a
    // committed edit reaches the core through the delegate's setModelData instead.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    QMetaObject::invokeMethod(this, &ctlBaumstruktur::OnLabelEditCancelled, Qt::QueuedConnection);
            });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(trvBaumstruktur);

    tmrAutoScroll = new QTimer(this);
    tmrAutoScroll->setObjectName(QStringLiteral("tmrAutoScroll"));
    // Step interval of the drag auto-scroll in milliseconds, 25 unless the settings say otherwise.
    tmrAutoScroll->setInterval(int(GetSettingLong(QStringLiteral("settings"), QStringLiteral("ddScroll"), 25)));
    connect(tmrAutoScroll, &QTimer::timeout, this, &ctlBaumstruktur::AutoScrollTick);
    tmrAutoExpand = new QTimer(this);
    tmrAutoExpand->setObjectName(QStringLiteral("tmrAutoExpand"));
    tmrAutoExpand->setSingleShot(true);
    // Single shot: a folder is opened at most once per hover, 300 ms after the pointer came to
    // rest on it unless the settings say otherwise.
    tmrAutoExpand->setInterval(int(GetSettingLong(QStringLiteral("settings"), QStringLiteral("ddExpand"), 300)));
    connect(tmrAutoExpand, &QTimer::timeout, this, &ctlBaumstruktur::AutoExpandTimeout);

    BuildMenu();
    InitLanguage();

    // Keys are filtered on the tree itself, mouse and drop events on its viewport, because that is
    // where Qt delivers each of them; eventFilter tells them apart by the watched object.
    trvBaumstruktur->installEventFilter(this);
    trvBaumstruktur->viewport()->installEventFilter(this);
    // Every change of the current item goes through OnCurrentItemChanged, which drops those made
    // by the control or during a drag.
    connect(trvBaumstruktur, &QTreeWidget::currentItemChanged, this, [this] { OnCurrentItemChanged(); });
    // The key is read before the guard so that the core gets the node's key, not the item; errors
    // in the core are caught by Guard and do not leave the slot.
    connect(trvBaumstruktur, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        const QString key = KeyOfItem(item);
        cErrors->Guard([&] { m_core->NodeExpanded(key); });
    });
    connect(trvBaumstruktur, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        const QString key = KeyOfItem(item);
        cErrors->Guard([&] { m_core->NodeCollapsed(key); });
    });
    connect(trvBaumstruktur, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*) {
        // Only keys with the "fi_" prefix open a browser on double click; other nodes are left to
        // the view's own expand on double click.
        if (!SelectedKey().isEmpty() && SelectedKey().startsWith(QLatin1String("fi_")))
            RunCommand([this] { Commands().OpenLinkWithBrowser(-1); }, false);
    });
    connect(trvBaumstruktur, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // In single-click mode a click opens a bookmark or toggles a folder; nothing happens when
        // the selected bookmark's id is zero.
        if (!m_blnSingleClick || lkhSelectedBookmark()->lngId() == 0)
            return;
        if (!lkhSelectedBookmark()->blnFolder())
            RunCommand([this] { Commands().OpenLinkWithBrowser(-1); }, false);
        else
            item->setExpanded(!item->isExpanded());
    });
    // The core's signals are passed on as the control's own, so listeners connect to the control
    // only.
    connect(m_core.get(), &clsBaumstrukturCore::SelectionChange, this, &ctlBaumstruktur::SelectionChange);
    connect(m_core.get(), &clsBaumstrukturCore::Changed, this, &ctlBaumstruktur::Changed);
}

// The core is destroyed first, while the tree and its items still exist; the child widgets are
// deleted afterwards by QWidget's destructor.
ctlBaumstruktur::~ctlBaumstruktur() {
    // The core's records may still report to the view while they go; the view goes last.
    m_core.reset();
    // The drag image is a top-level window created without a parent, so the control deletes it
    // itself.
    delete m_dragImage;
}

// Actions start without text; InitLanguage sets the captions. The object name is the key
// ShowPopupMenuAt looks up in the core's PopupMenuState.
QAction* ctlBaumstruktur::MenuAction(QMenu* menu, const char* name) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(QString::fromUtf8(name));
    return a;
}

void ctlBaumstruktur::BuildMenu() {
    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuPÖffnen = MenuAction(mnuPopup, "mnuPÖffnen");
    // The submenu's own action carries the same name as the menu, so that the state applied while
    // walking mnuPopup->actions() can hide or disable the whole submenu.
    mnuPÖffnenMit = mnuPopup->addMenu(QString());
    mnuPÖffnenMit->setObjectName(QStringLiteral("mnuPÖffnenMit"));
    mnuPÖffnenMit->menuAction()->setObjectName(QStringLiteral("mnuPÖffnenMit"));
    mnuPÖmStandardBrowser = MenuAction(mnuPÖffnenMit, "mnuPÖmStandardBrowser");
    mnuPÖmInternetExplorer = MenuAction(mnuPÖffnenMit, "mnuPÖmInternetExplorer");
    mnuPÖmNetscapeCommunicator = MenuAction(mnuPÖffnenMit, "mnuPÖmNetscapeCommunicator");
    mnuPÖmOpera = MenuAction(mnuPÖffnenMit, "mnuPÖmOpera");
    mnuPAlleÖffnen = MenuAction(mnuPopup, "mnuPAlleÖffnen");
    // Separators are named as well, so that the core's menu state can hide them like any other
    // item.
    mnuPTrenn1 = mnuPopup->addSeparator();
    mnuPTrenn1->setObjectName(QStringLiteral("mnuPTrenn1"));
    mnuPNeuerBookmark = MenuAction(mnuPopup, "mnuPNeuerBookmark");
    mnuPNeuerOrdner = MenuAction(mnuPopup, "mnuPNeuerOrdner");
    mnuPTrenn2 = mnuPopup->addSeparator();
    mnuPTrenn2->setObjectName(QStringLiteral("mnuPTrenn2"));
    mnuPLöschen = MenuAction(mnuPopup, "mnuPLöschen");
    mnuPLeeren = MenuAction(mnuPopup, "mnuPLeeren");
    mnuPUmbenennen = MenuAction(mnuPopup, "mnuPUmbenennen");
    mnuPKopieren = MenuAction(mnuPopup, "mnuPKopieren");
    mnuPAusschneiden = MenuAction(mnuPopup, "mnuPAusschneiden");
    mnuPEinfügen = MenuAction(mnuPopup, "mnuPEinfügen");
    mnuPVerschieben = MenuAction(mnuPopup, "mnuPVerschieben");
    mnuPTrenn3 = mnuPopup->addSeparator();
    mnuPTrenn3->setObjectName(QStringLiteral("mnuPTrenn3"));
    mnuPCheckLink = MenuAction(mnuPopup, "mnuPCheckLink");
    mnuPSendMail = MenuAction(mnuPopup, "mnuPSendMail");
    mnuPTrenn4 = mnuPopup->addSeparator();
    mnuPTrenn4->setObjectName(QStringLiteral("mnuPTrenn4"));
    mnuPResetHTTPStatus = MenuAction(mnuPopup, "mnuPResetHTTPStatus");
    mnuPEigenschaften = MenuAction(mnuPopup, "mnuPEigenschaften");

    // Connects an action to RunCommand; the flag says whether the command changes the store and so
    // whether Changed follows a successful run. OpenLinkWithBrowser gets -1 for the default open
    // and 0 to 3 for the entries of the submenu.
    auto on = [this](QAction* a, std::function<void()> command, bool changed) {
        connect(a, &QAction::triggered, this, [this, command, changed] { RunCommand(command, changed); });
    };
    on(
        mnuPÖffnen, [this] { Commands().OpenLinkWithBrowser(-1); }, false);
    on(
        mnuPÖmStandardBrowser, [this] { Commands().OpenLinkWithBrowser(0); }, false);
    on(
        mnuPÖmInternetExplorer, [this] { Commands().OpenLinkWithBrowser(1); }, false);
    on(
        mnuPÖmNetscapeCommunicator, [this] { Commands().OpenLinkWithBrowser(2); }, false);
    on(
        mnuPÖmOpera, [this] { Commands().OpenLinkWithBrowser(3); }, false);
    on(
        mnuPAlleÖffnen, [this] { OpenAllInSelectedFolder(*m_core); }, false);
    on(
        mnuPNeuerBookmark, [this] { Commands().NewBookmark(0, QString(), QString(), true); }, true);
    on(
        mnuPNeuerOrdner, [this] { Commands().NewFolder(); }, true);
    on(
        mnuPLöschen, [this] { Commands().DeleteCurrentBookmarkOrFolder(false, false); }, true);
    on(
        mnuPLeeren, [this] { Commands().EmptyCurrFolder(); }, true);
    // This only opens the label editor; the rename itself arrives later through OnLabelEdited.
    on(
        mnuPUmbenennen, [this] { StartLabelEdit(SelectedKey()); }, true);
    on(
        mnuPKopieren, [this] { Commands().CopyBookmark(); }, false);
    on(
        mnuPAusschneiden, [this] { Commands().CutBookmark(); }, true);
    on(
        mnuPEinfügen, [this] { Commands().PasteBookmark(); }, true);
    on(
        mnuPVerschieben, [this] { Commands().MoveSelected(); }, true);
    on(
        mnuPCheckLink, [this] { Commands().CheckCurrentLink(); }, false);
    on(
        mnuPSendMail, [this] { Commands().SendCurrentBookmarkOrFolder(); }, false);
    on(
        mnuPResetHTTPStatus, [this] { Commands().ResetHTTPStatus(); }, true);
    on(
        mnuPEigenschaften, [this] { Commands().ShowProperties(); }, false);
}

// Menu texts are the caption, a tab and the shortcut hint; Qt shows the part after the tab in the
// shortcut column. The hints are display only: the keys themselves are handled by the keyboard
// table in OnKeyPress.
void ctlBaumstruktur::InitLanguage() {
    const QString S = QStringLiteral("ctlBaumstruktur");
    const auto set = [](QAction* a, const QString& caption, const char* hint) {
        a->setText(hint ? caption + QLatin1Char('\t') + QString::fromUtf8(hint) : caption);
    };
    set(mnuPÖffnen, GetLanguageText(QStringLiteral("OpenBookmark"), S), nullptr);
    // A submenu has a title rather than action text, so it gets no shortcut hint.
    mnuPÖffnenMit->setTitle(GetLanguageText(QStringLiteral("OpenBookmarkWith"), S));
    set(mnuPÖmStandardBrowser, GetLanguageText(QStringLiteral("BrowserStandard")), "Umschalt+F1");
    set(mnuPÖmInternetExplorer, BrowserSlotName(1), "Umschalt+F2");
    set(mnuPÖmNetscapeCommunicator, BrowserSlotName(2), "Umschalt+F3");
    set(mnuPÖmOpera, BrowserSlotName(3), "Umschalt+F4");
    set(mnuPAlleÖffnen, QStringLiteral("Alle öffnen"), nullptr);
    set(mnuPNeuerBookmark, GetLanguageText(QStringLiteral("NewBookmark"), S), "Strg+N");
    set(mnuPNeuerOrdner, GetLanguageText(QStringLiteral("NewFolder"), S), "Strg+Umschalt+N");
    set(mnuPLöschen, GetLanguageText(QStringLiteral("Delete"), S), "Entf");
    set(mnuPLeeren, GetLanguageText(QStringLiteral("EmptyFolder"), S), "Umschalt+Entf");
    set(mnuPUmbenennen, GetLanguageText(QStringLiteral("Rename"), S), "F2");
    set(mnuPKopieren, GetLanguageText(QStringLiteral("Copy"), S), "Strg+C");
    set(mnuPAusschneiden, GetLanguageText(QStringLiteral("Cut"), S), "Strg+X");
    set(mnuPEinfügen, GetLanguageText(QStringLiteral("Paste"), S), "Strg+V");
    set(mnuPVerschieben, GetLanguageText(QStringLiteral("Move"), S), "Strg+M");
    set(mnuPCheckLink, QStringLiteral("Link prüfen"), "Strg+P");
    set(mnuPSendMail, QStringLiteral("Per Mail versenden"), "Strg+S");
    set(mnuPResetHTTPStatus, QStringLiteral("HTTP Status zurücksetzen"), nullptr);
    set(mnuPEigenschaften, GetLanguageText(QStringLiteral("Properties"), S), nullptr);
}

// Changed is emitted only when Guard returns true and the caller marked the command as one that
// changes the store.
void ctlBaumstruktur::RunCommand(const std::function<void()>& command, bool blnRaiseChanged) {
    if (cErrors->Guard(command) && blnRaiseChanged)
        Q_EMIT Changed();
}

bool ctlBaumstruktur::LoadTree() {
    bool result = false;
    // Busy keeps the selection changes made while the tree is built from being reported to the
    // core as clicks.
    Busy busy(this);
    cErrors->Guard([&] { result = m_core->LoadTree(); });
    return result;
}

void ctlBaumstruktur::NewBookmark(const QString& strURL, long lngParent, const QString& strTitle) {
    cErrors->Guard([&] { m_core->NewBookmark(strURL, lngParent, strTitle); });
}

void ctlBaumstruktur::SelectEntry(long lngId) {
    cErrors->Guard([&] { m_core->SelectEntry(lngId); });
}

// Gives an empty key for a null item or an item of another type, so callers can compare keys
// without checking the item first.
QString ctlBaumstruktur::KeyOfItem(const QTreeWidgetItem* item) {
    return item && item->type() == BaumNode::Type ? static_cast<const BaumNode*>(item)->Key() : QString();
}

// Site icons are looked up by the text after the prefix, with the "file" icon as fallback. Other
// keys are built once and kept for the life of the program: for "folder_c" the theme icon "folder"
// is preferred, else icons/folder_c.png at 16 px and icons/folder_c-32.png at 32 px from the
// program data folder.
QIcon ctlBaumstruktur::IconForKey(const QString& strIcon) {
    if (strIcon.startsWith(clsBaumstruktLoadStruct::kSiteIconPrefix))
        return SiteIcon(strIcon.mid(clsBaumstruktLoadStruct::kSiteIconPrefix.size()), IconForKey(QStringLiteral("file")));
    static QHash<QString, QIcon> cache;
    auto it = cache.find(strIcon);
    if (it == cache.end()) {
        const QString base = ProgramDataFolder() + QStringLiteral("icons/") + strIcon;
        QIcon fallback;
        fallback.addFile(base + QStringLiteral(".png"), QSize(16, 16));
        fallback.addFile(base + QStringLiteral("-32.png"), QSize(32, 32));
        it = cache.insert(strIcon, QIcon::fromTheme(ThemeNameOf(strIcon), fallback));
    }
    return *it;
}

// --- BaumstrukturView ------------------------------------------------------------------------

bool ctlBaumstruktur::AddNode(const QString& strParentKey, const QString& strKey, const QString& strText,
                              const QString& strIcon) {
    // A duplicate key is refused, and so is a parent key that is not known; a parent still waiting
    // in the batch counts as known because it is already in m_items.
    if (m_items.contains(strKey))
        return false;
    QTreeWidgetItem* parent = nullptr;
    if (!strParentKey.isEmpty()) {
        parent = m_items.value(strParentKey);
        if (!parent)
            return false;
    }
    Busy busy(this);
    auto* item = new BaumNode(strKey, strText, strIcon);
    m_items.insert(strKey, item);
    // While updates are held, m_pendingIndex maps each parent to its slot in m_pending, so parents
    // keep the order of their first child. Adding a and b under folder F and then c at the top
    // gives [(F, [a, b]), (top, [c])]. m_pendingParent lets ParentKey answer before the items are
    // attached.
    if (m_updating > 0) {
        // Thousands of rows on one level: one insertion per parent instead of one per row.
        auto it = m_pendingIndex.find(parent);
        if (it == m_pendingIndex.end()) {
            it = m_pendingIndex.insert(parent, m_pending.size());
            m_pending.append(qMakePair(parent, QList<QTreeWidgetItem*>()));
        }
        m_pending[*it].second.append(item);
        m_pendingParent.insert(item, parent);
        return true;
    }
    if (parent)
        parent->addChild(item);
    else
        trvBaumstruktur->addTopLevelItem(item);
    return true;
}

// Begin and end calls nest: only the end that brings the count back to zero flushes, and an end
// without a matching begin does nothing.
void ctlBaumstruktur::EndUpdate() {
    if (m_updating > 0 && --m_updating == 0)
        Flush();
}

// The lists are swapped out before the items are attached, so the pending maps are empty again by
// the time the view reacts to the insertions.
void ctlBaumstruktur::Flush() {
    if (m_pending.isEmpty())
        return;
    Busy busy(this);
    const auto pending = std::exchange(m_pending, {});
    m_pendingIndex.clear();
    m_pendingParent.clear();
    for (const auto& [parent, items] : pending) {
        if (parent)
            parent->addChildren(items);
        else
            trvBaumstruktur->addTopLevelItems(items);
    }
}

// Removes the keys of the item and of all its descendants, so that m_items keeps no pointer to an
// item about to be deleted; recursion goes as deep as the tree.
void ctlBaumstruktur::ForgetSubtree(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        ForgetSubtree(item->child(i));
    m_items.remove(KeyOfItem(item));
}

void ctlBaumstruktur::RemoveNode(const QString& strKey) {
    // Flushing first turns waiting items into real children, so that ForgetSubtree finds them and
    // the pending lists hold no pointer to a deleted item.
    Flush();
    QTreeWidgetItem* item = m_items.value(strKey);
    if (!item)
        return;
    Busy busy(this);
    ForgetSubtree(item);
    delete item;
}

void ctlBaumstruktur::RemoveChildren(const QString& strKey) {
    Flush();
    QTreeWidgetItem* item = m_items.value(strKey);
    if (!item)
        return;
    Busy busy(this);
    // The children are taken out of the item before they are deleted, so the item stays and keeps
    // its own key in m_items.
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    for (QTreeWidgetItem* child : children) {
        ForgetSubtree(child);
        delete child;
    }
}

// Flushing first hands waiting items to the tree, so that clear deletes them along with the rest.
void ctlBaumstruktur::Clear() {
    Busy busy(this);
    Flush();
    m_items.clear();
    trvBaumstruktur->clear();
}

QString ctlBaumstruktur::FirstKey() const {
    return KeyOfItem(trvBaumstruktur->topLevelItem(0));
}

// A waiting item has no Qt parent yet, so the parent it will get is read from m_pendingParent; a
// top-level item gives an empty key.
QString ctlBaumstruktur::ParentKey(const QString& strKey) const {
    const QTreeWidgetItem* item = m_items.value(strKey);
    if (!item)
        return QString();
    const auto pending = m_pendingParent.constFind(item);
    return KeyOfItem(pending != m_pendingParent.cend() ? *pending : item->parent());
}

// Counts both attached children and those waiting in the batch under this node, so the core sees
// the same count before and after Flush.
int ctlBaumstruktur::ChildCount(const QString& strKey) const {
    QTreeWidgetItem* item = m_items.value(strKey);
    if (!item)
        return 0;
    const auto pending = m_pendingIndex.constFind(item);
    return item->childCount() + (pending != m_pendingIndex.cend() ? int(m_pending.at(*pending).second.size()) : 0);
}

QString ctlBaumstruktur::NodeText(const QString& strKey) const {
    const QTreeWidgetItem* item = m_items.value(strKey);
    return item ? item->text(0) : QString();
}

void ctlBaumstruktur::SetNodeText(const QString& strKey, const QString& strText) {
    if (QTreeWidgetItem* item = m_items.value(strKey))
        item->setText(0, strText);
}

QString ctlBaumstruktur::NodeIcon(const QString& strKey) const {
    const QTreeWidgetItem* item = m_items.value(strKey);
    return item ? static_cast<const BaumNode*>(item)->IconKey() : QString();
}

// An unchanged icon key is skipped, which spares a repaint of the row.
void ctlBaumstruktur::SetNodeIcon(const QString& strKey, const QString& strIcon) {
    auto* item = static_cast<BaumNode*>(m_items.value(strKey));
    if (!item || item->IconKey() == strIcon)
        return;
    item->SetIconKey(strIcon);
}

void ctlBaumstruktur::SetNodeColor(const QString& strKey, qint64 lngColor) {
    if (QTreeWidgetItem* item = m_items.value(strKey))
        item->setForeground(0, ColorFromLong(lngColor));
}

void ctlBaumstruktur::ResetNodeColor(const QString& strKey) {
    if (QTreeWidgetItem* item = m_items.value(strKey))
        item->setForeground(0, QBrush());
}

QString ctlBaumstruktur::SelectedKey() const {
    return KeyOfItem(trvBaumstruktur->currentItem());
}

// Flushing first makes a node added in the same batch selectable at once.
void ctlBaumstruktur::SelectNode(const QString& strKey) {
    Flush();
    QTreeWidgetItem* item = m_items.value(strKey);
    if (!item)
        return;
    Busy busy(this);
    // Explicit: without it the view reads the keyboard, and a Ctrl still held from the key that
    // ran the command would add the node to the selection instead.
    trvBaumstruktur->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    trvBaumstruktur->scrollToItem(item);
}

// The node's waiting children are attached first, so that the folder opens with its content.
void ctlBaumstruktur::ExpandNode(const QString& strKey) {
    Flush();
    if (QTreeWidgetItem* item = m_items.value(strKey))
        item->setExpanded(true);
}

void ctlBaumstruktur::CollapseNode(const QString& strKey) {
    Flush();
    if (QTreeWidgetItem* item = m_items.value(strKey))
        item->setExpanded(false);
}

bool ctlBaumstruktur::IsExpanded(const QString& strKey) const {
    const QTreeWidgetItem* item = m_items.value(strKey);
    return item && item->isExpanded();
}

namespace {
// Walks depth first and lists a folder before the folders inside it; a collapsed folder ends the
// walk of its branch. With A open and B open inside it the result is [A, B]; with A closed it is
// empty, whatever B is.
void CollectExpanded(const QTreeWidgetItem* item, QStringList& out) {
    // Asking an item whether it is expanded looks up its row, which costs the length of its
    // level the first time; a folder of 100,000 bookmarks would take minutes. Only entries with
    // children can be expanded, and bookmarks have none.
    if (item->childCount() == 0 || !item->isExpanded())
        return;
    out << ctlBaumstruktur::KeyOfItem(item);
    for (int i = 0; i < item->childCount(); ++i)
        CollectExpanded(item->child(i), out);
}
} // namespace

// Used to put the open folders back after the tree has been rebuilt or an item moved.
QStringList ctlBaumstruktur::ExpandedKeys() const {
    QStringList out;
    for (int i = 0; i < trvBaumstruktur->topLevelItemCount(); ++i)
        CollectExpanded(trvBaumstruktur->topLevelItem(i), out);
    return out;
}

// Moves a node among its siblings only: top-level nodes, moves to another parent and a move before
// itself are refused, and an unknown or empty before key means the end. The target index is taken
// after removal: with [x, y, z], moving x before z gives from 0 and to 2, lowered to 1, so the
// result is [y, x, z]; moving z to the end gives to 3, lowered to 2, equal to from, so nothing
// happens.
void ctlBaumstruktur::MoveNodeBefore(const QString& strKey, const QString& strBeforeKey) {
    Flush();
    QTreeWidgetItem* item = m_items.value(strKey);
    QTreeWidgetItem* parent = item ? item->parent() : nullptr;
    if (!parent || strKey == strBeforeKey)
        return;
    QTreeWidgetItem* before = m_items.value(strBeforeKey);
    if (before && before->parent() != parent)
        return;
    const int from = parent->indexOfChild(item);
    int to = before ? parent->indexOfChild(before) : parent->childCount();
    if (to > from)
        --to;
    if (to == from)
        return;
    // Taking the item out of the view forgets its expansion and the selection; both come back.
    Busy busy(this);
    QStringList expanded;
    CollectExpanded(item, expanded);
    // Whether the item was current is read before it is taken out, because taking it out drops it
    // from the selection.
    const bool current = trvBaumstruktur->currentItem() == item;
    parent->takeChild(from);
    parent->insertChild(to, item);
    for (const QString& key : std::as_const(expanded))
        if (QTreeWidgetItem* e = m_items.value(key))
            e->setExpanded(true);
    if (current) {
        // Select, not ClearAndSelect, so that other selected nodes keep their selection when the
        // moved one is added back.
        trvBaumstruktur->setCurrentItem(item, 0, QItemSelectionModel::Select);
        trvBaumstruktur->scrollToItem(item);
    }
}

// Lets painting and timers run during a long operation while keys and clicks wait, so the user
// cannot act on the tree halfway through.
void ctlBaumstruktur::LetEventsRun() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The row is scrolled into view first, so the editor opens on a visible row.
void ctlBaumstruktur::StartLabelEdit(const QString& strKey) {
    Flush();
    QTreeWidgetItem* item = m_items.value(strKey);
    if (!item)
        return;
    trvBaumstruktur->scrollToItem(item);
    trvBaumstruktur->editItem(item, 0);
}

QString ctlBaumstruktur::ClipboardText() {
    return GetClipboardText();
}

// The MIME data carries the text for other programs and, under the tree's own type, the selected
// entry's id as decimal text, for example 42 as "42".
void ctlBaumstruktur::SetClipboardText(const QString& strText) {
    QClipboard* cb = QGuiApplication::clipboard();
    cb->clear();
    // Marked as the tree's own copy, so that Ctrl+V pastes the entry and not its address.
    auto* data = new QMimeData;
    data->setText(strText);
    data->setData(TreeEntryMimeType(), QByteArray::number(qlonglong(SelectedId())));
    cb->setMimeData(data);
}

// Opens the menu for the keyboard: at the current row, 24 pixels in from its left and at its
// bottom, or at the viewport's corner when the row has no visible rectangle.
void ctlBaumstruktur::ShowPopupMenu() {
    QTreeWidgetItem* item = trvBaumstruktur->currentItem();
    if (!item)
        return;
    trvBaumstruktur->scrollToItem(item);
    const QRect r = trvBaumstruktur->visualItemRect(item);
    // Just below the node's label, whatever the pointer is doing.
    const QPoint pos = r.isValid() ? QPoint(r.left() + 24, r.bottom()) : QPoint(0, 0);
    ShowPopupMenuAt(trvBaumstruktur->viewport()->mapToGlobal(pos));
}

// Without a selected node no menu is shown, also after a right click on empty space.
void ctlBaumstruktur::ShowPopupMenuAt(const QPoint& globalPos) {
    const QString key = SelectedKey();
    if (key.isEmpty())
        return;
    // The core returns one state per action name; the walk below applies it to both levels of the
    // menu.
    const auto states = m_core->PopupMenuState();
    const auto apply = [&states](QAction* a) {
        const PopupItemState s = states.value(a->objectName());
        a->setVisible(s.blnVisible);
        a->setEnabled(s.blnEnabled);
        // A caption from the core replaces the text before the tab and keeps the shortcut hint:
        // "Old\tStrg+C" with caption "New" becomes "New\tStrg+C".
        if (!s.strCaption.isEmpty()) {
            const QString text = a->text();
            const qsizetype tab = text.indexOf(QLatin1Char('\t'));
            a->setText(tab < 0 ? s.strCaption : s.strCaption + text.mid(tab));
        }
    };
    for (QAction* a : mnuPopup->actions())
        apply(a);
    for (QAction* a : mnuPÖffnenMit->actions())
        apply(a);
    // The texts come from the language table, shared with other windows, and from the names
    // of the browsers: the keys are given to the items this menu shows now.
    GiveMissingAccessKeys(mnuPopup);
    GiveMissingAccessKeys(mnuPÖffnenMit);
    // The open action is the default, shown in bold, only when a bookmark is selected.
    mnuPopup->setDefaultAction(key.startsWith(QLatin1String("fi_")) ? mnuPÖffnen : nullptr);
    mnuPopup->popup(globalPos);
}

// --- events ----------------------------------------------------------------------------------

void ctlBaumstruktur::OnCurrentItemChanged() {
    // Changes made by the control itself (Busy) or while dragging are not reported as the user's
    // click.
    if (m_programmatic > 0 || Dragging())
        return;
    cErrors->Guard([this] { m_core->CallNodeClick(); });
}

// Runs from the queued call of the label delegate, after the editor has closed.
void ctlBaumstruktur::OnLabelEdited(const QString& strKey, const QString& strText) {
    RunCommand([&] { m_core->FinishLabelEdit(strKey, strText); }, false);
}

void ctlBaumstruktur::OnLabelEditCancelled() {
    cErrors->Guard([this] { m_core->EscapePressed(); });
}

QTreeWidgetItem* ctlBaumstruktur::ItemAt(const QPoint& viewportPos) const {
    return trvBaumstruktur->itemAt(viewportPos);
}

// Returning true swallows the event; keys go to OnKeyPress, mouse and drop events of the viewport
// to OnMouse and OnExternalDrop.
bool ctlBaumstruktur::eventFilter(QObject* watched, QEvent* event) {
    if (watched == trvBaumstruktur && event->type() == QEvent::KeyPress)
        return OnKeyPress(static_cast<QKeyEvent*>(event));
    if (watched == trvBaumstruktur->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return OnMouse(event);
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return OnExternalDrop(event);
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ctlBaumstruktur::LabelEditing() const {
    return m_labelEditor && m_labelEditor->isVisible();
}

// Returning true keeps the key from the tree view; returning false lets the view or the dialog
// around it handle the key.
bool ctlBaumstruktur::OnKeyPress(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The label editor passes the Enter that ends it on to the tree. It ends the edit only: it
    // neither opens the bookmark nor presses the default button of the dialog around the tree.
    if (LabelEditing())
        return enter || event->key() == Qt::Key_Escape;
    // In a tree that picks a folder for its dialog, Enter is the dialog's (its default button).
    if (enter && ShowOnlyFolders() &&
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (event->key() == Qt::Key_Escape) {
        if (Dragging()) {
            EndDrag(false);
            return true;
        }
        bool handled = false;
        cErrors->Guard([&] { handled = m_core->EscapePressed(); });
        return handled;
    }
    // Ctrl+V first tries PasteAddresses and falls through to the keyboard table when that returns
    // false.
    if (event->key() == Qt::Key_V && event->modifiers() == Qt::ControlModifier && PasteAddresses())
        return true;
    // Shift+Up and Shift+Down widen the selection as a Shift click does: the entry the edit
    // panel shows stays the current one, the other end of the range moves.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && event->modifiers() == Qt::ShiftModifier &&
        !ShowOnlyFolders()) {
        // m_strShiftEnd is the moving end of the range; when it is unknown or no longer selected
        // the range starts again from the current node.
        QTreeWidgetItem* end = Item(m_strShiftEnd);
        if (!end || !end->isSelected())
            end = trvBaumstruktur->currentItem();
        QTreeWidgetItem* next = !end                               ? nullptr
                                : event->key() == Qt::Key_Down ? trvBaumstruktur->itemBelow(end)
                                                               : trvBaumstruktur->itemAbove(end);
        // SelectWithModifiers with Shift selects from the current node to next, so the range grows
        // or shrinks with each key: with current C, Shift+Down twice selects C, D and E, and a
        // following Shift+Up leaves C and D.
        if (next && SelectWithModifiers(next, Qt::ShiftModifier)) {
            m_strShiftEnd = KeyOfItem(next);
            trvBaumstruktur->scrollToItem(next);
        }
        // The key is used up even at the first or last row, so the view's own Shift+arrow never
        // moves the current node.
        return true;
    }
    // RunCommand gets false here: Changed is emitted below only when the table handled the key.
    int key = VirtualKey(event);
    bool handled = false;
    if (key != 0)
        RunCommand([&] { handled = Commands().ShortCuts(key, ShiftState(event->modifiers())); }, false);
    if (handled) {
        // After a handled shortcut the core is told of the current node again, since the command
        // may have changed or moved it.
        cErrors->Guard([this] { m_core->CallNodeClick(); });
        Q_EMIT Changed();
        return true;
    }
    // Enter never reaches the tree view.
    return enter;
}

// Returning true keeps the event from the view; returning false lets the view do its normal click
// and selection handling.
bool ctlBaumstruktur::OnMouse(QEvent* event) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint pos = me->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::RightButton) {
        // A right press during a drag is swallowed, so the drag goes on.
        if (Dragging())
            return true;
        trvBaumstruktur->setFocus(Qt::MouseFocusReason);
        if (QTreeWidgetItem* item = ItemAt(pos)) {
            {
                Busy busy(this);
                // The menu of a selection of several acts on all of them.
                const bool keep = item->isSelected() && trvBaumstruktur->selectedItems().size() > 1;
                trvBaumstruktur->setCurrentItem(
                    item, 0, keep ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
            }
            cErrors->Guard([this] { m_core->CallNodeClick(); });
        }
        ShowPopupMenuAt(me->globalPosition().toPoint());
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (Dragging() || me->button() != Qt::LeftButton)
            return false;
        // Ctrl and Shift clicks are done by hand; m_blnPressTaken makes the matching release be
        // swallowed too.
        if (SelectWithModifiers(ItemAt(pos), me->modifiers())) {
            m_blnPressTaken = true;
            return true;
        }
        QTreeWidgetItem* item = ItemAt(pos);
        // Each left press clears the previous arming, so a drag can start only from the node just
        // pressed.
        m_armedButton = Qt::NoButton;
        m_strArmedKey.clear();
        if (!item)
            return false;
        const QString key = KeyOfItem(item);
        // The main folder and the trash folder stay where they are.
        bool fixed = item->parent() == nullptr;
        // The trash check needs an open store; without one only top-level nodes count as fixed.
        if (!fixed && Store() && Store()->db()) {
            cErrors->Guard([&] { fixed = key == Loader::FolderKey(Store()->cDatabaseRead().GetTrashId()); });
        }
        if (!fixed) {
            m_armedButton = Qt::LeftButton;
            m_pressPos = pos;
            m_strArmedKey = key;
        }
        // The press goes on to the view either way, so a plain click still selects the node.
        return false;
    }
    if (event->type() == QEvent::MouseMove) {
        if (Dragging()) {
            // A move without the left button during a drag means the release was not seen, so the
            // drag ends as a drop.
            if (!(me->buttons() & Qt::LeftButton))
                EndDrag(true);
            else
                TrackDrag(pos);
            return true;
        }
        // An armed press with the button still held tries to start a drag on every move until
        // TryStartDrag succeeds.
        if (m_armedButton != Qt::NoButton && (me->buttons() & m_armedButton)) {
            // Held button over the tree: a drag, never a selection sweep.
            TryStartDrag(pos);
            return true;
        }
        // Nor from a node that cannot be dragged: a sweep would select a range.
        return (me->buttons() & Qt::LeftButton) != 0;
    }
    // Release.
    m_armedButton = Qt::NoButton;
    m_strArmedKey.clear();
    // The release that belongs to a press handled by SelectWithModifiers is swallowed.
    if (std::exchange(m_blnPressTaken, false))
        return true;
    if (Dragging()) {
        EndDrag(true);
        return true;
    }
    return false;
}

// A drag starts only when the pointer has moved at least startDragDistance on one axis: with a
// distance of 10, a move of (3, 12) from the press qualifies and (3, 8) does not.
bool ctlBaumstruktur::TryStartDrag(const QPoint& viewportPos) {
    const int distance = QApplication::startDragDistance();
    if (std::abs(viewportPos.x() - m_pressPos.x()) < distance && std::abs(viewportPos.y() - m_pressPos.y()) < distance)
        return false;
    const QPoint press = m_pressPos;
    // The press position is moved on, so that after a failed hit test the next attempt measures
    // from here.
    m_pressPos = viewportPos;
    QTreeWidgetItem* item = m_items.value(m_strArmedKey);
    if (!item || !item->parent())
        return false;
    // Only the item's icon or label starts a drag, not the empty rest of its row.
    const QRect row = trvBaumstruktur->visualItemRect(item);
    const QFontMetrics fm(trvBaumstruktur->font());
    const int iconSize = trvBaumstruktur->iconSize().isValid() ? trvBaumstruktur->iconSize().height() : 16;
    QString text = item->text(0);
    // The row counts up to the icon, the label's width and 16 pixels more; a press right of that
    // arms no drag.
    if (!row.isValid() || viewportPos.x() > row.left() + iconSize + fm.horizontalAdvance(text) + 16)
        return false;

    m_strDragKey = m_strArmedKey;
    m_strLastHoverKey.clear();
    const QIcon icon = item->icon(0);
    // When the dragged node is part of a selection of several, the image shows their count instead
    // of the label.
    if (const int count = int(trvBaumstruktur->selectedItems().size()); count > 1 && item->isSelected())
        text = QStringLiteral("%1 Einträge").arg(count);
    // Opaque: without a compositor a translucent window shows black.
    QPixmap image(2 + iconSize + 4 + fm.horizontalAdvance(text) + 6, std::max(iconSize, fm.height()) + 4);
    image.fill(trvBaumstruktur->palette().color(QPalette::Base));
    {
        QPainter p(&image);
        p.setPen(trvBaumstruktur->palette().color(QPalette::Mid));
        p.drawRect(image.rect().adjusted(0, 0, -1, -1));
        icon.paint(&p, QRect(2, (image.height() - iconSize) / 2, iconSize, iconSize));
        p.setPen(trvBaumstruktur->palette().color(QPalette::Text));
        p.setFont(trvBaumstruktur->font());
        p.drawText(QRect(2 + iconSize + 4, 0, image.width() - iconSize - 6, image.height()), Qt::AlignVCenter, text);
    }
    // The label is made once and reused by later drags; it is a tooltip-type window that takes no
    // input and does not take the focus.
    if (!m_dragImage) {
        m_dragImage = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        m_dragImage->setObjectName(QStringLiteral("lblDragImage"));
        m_dragImage->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    m_dragImage->setPixmap(image);
    m_dragImage->resize(image.size());
    // The image keeps the offset the pointer had on the item when it was pressed.
    m_dragHotspot = QPoint(press.x() - row.left(), press.y() - row.top());
    m_dragImage->move(trvBaumstruktur->viewport()->mapToGlobal(viewportPos) - m_dragHotspot);
    m_dragImage->show();
    // Grabbing the mouse keeps move and release events coming to the viewport when the pointer
    // leaves it.
    trvBaumstruktur->viewport()->grabMouse();
    TrackDrag(viewportPos);
    return true;
}

// The highlighted node is tracked by key and the old one looked up again in m_items, so a node
// removed during the drag is skipped; an unchanged key does nothing.
void ctlBaumstruktur::SetDropHighlight(QTreeWidgetItem* item) {
    const QString key = KeyOfItem(item);
    if (key == m_strDropKey)
        return;
    if (QTreeWidgetItem* old = m_items.value(m_strDropKey))
        old->setBackground(0, QBrush());
    m_strDropKey = key;
    if (item) {
        // A light tint keeps the label and its highlight colour readable under the pointer.
        QColor tint = trvBaumstruktur->palette().color(QPalette::Highlight);
        // Alpha 80 of 255 over the palette's highlight colour.
        tint.setAlpha(80);
        item->setBackground(0, tint);
    }
}

// Each move during a drag updates the target highlight, the image position, the cursor and both
// timers.
void ctlBaumstruktur::TrackDrag(const QPoint& viewportPos) {
    // Beyond the window the entry goes to another program, as addresses.
    const QPoint global = trvBaumstruktur->viewport()->mapToGlobal(viewportPos);
    // Only bookmarks switch to an external drag when the pointer leaves the window; a folder
    // dragged outside stays an internal drag with the forbidden cursor.
    if (!window()->frameGeometry().contains(global) && m_strDragKey.startsWith(QLatin1String("fi_"))) {
        const long id = Loader::IdOfNodeKey(m_strDragKey);
        EndDrag(false);
        StartExternalDrag({id});
        return;
    }
    m_lastDragPos = viewportPos;
    QTreeWidgetItem* item = ItemAt(viewportPos);
    SetDropHighlight(item);
    if (m_dragImage)
        m_dragImage->move(trvBaumstruktur->viewport()->mapToGlobal(viewportPos) - m_dragHotspot);
    trvBaumstruktur->viewport()->setCursor(item ? Qt::ArrowCursor : Qt::ForbiddenCursor);

    // Resting on a collapsed folder with content opens it after a while; any other item
    // restarts the delay.
    const QString key = KeyOfItem(item);
    // The delay starts when the same collapsed folder with content is under the pointer on two
    // successive moves, and it is not restarted while it runs.
    if (item && !item->isExpanded() && item->childCount() > 0 && key == m_strLastHoverKey) {
        if (!tmrAutoExpand->isActive())
            tmrAutoExpand->start();
    } else {
        tmrAutoExpand->stop();
    }
    m_strLastHoverKey = key;

    // NearEdges is asked without scrolling; the timer does the scrolling in steps.
    if (NearEdges(viewportPos, false)) {
        if (!tmrAutoScroll->isActive())
            tmrAutoScroll->start();
    } else {
        tmrAutoScroll->stop();
    }
}

// Checks each side within kAutoScrollMargin and counts it only when its scroll bar can still move
// that way; with blnScroll it also moves the bar one step. A pointer near the bottom while the
// vertical bar is below its maximum gives true.
bool ctlBaumstruktur::NearEdges(const QPoint& p, bool blnScroll) {
    const QRect r = trvBaumstruktur->viewport()->rect();
    QScrollBar* v = trvBaumstruktur->verticalScrollBar();
    QScrollBar* h = trvBaumstruktur->horizontalScrollBar();
    bool any = false;
    const auto step = [&](QScrollBar* bar, bool near, bool forward) {
        if (!near)
            return;
        const bool possible = forward ? bar->value() < bar->maximum() : bar->value() > bar->minimum();
        if (!possible)
            return;
        any = true;
        if (blnScroll)
            bar->triggerAction(forward ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
    };
    step(h, p.x() < r.left() + kAutoScrollMargin, false);
    step(h, p.x() > r.right() - kAutoScrollMargin, true);
    step(v, p.y() < r.top() + kAutoScrollMargin, false);
    step(v, p.y() > r.bottom() - kAutoScrollMargin, true);
    return any;
}

// The timer stops itself once the drag is over or no side can scroll further. The target is looked
// up again because the content moved under a resting pointer.
void ctlBaumstruktur::AutoScrollTick() {
    if (!Dragging() || !NearEdges(m_lastDragPos, true)) {
        tmrAutoScroll->stop();
        return;
    }
    SetDropHighlight(ItemAt(m_lastDragPos));
}

// The conditions are checked again because the pointer may have moved to another node since the
// timer started.
void ctlBaumstruktur::AutoExpandTimeout() {
    tmrAutoExpand->stop();
    if (!Dragging())
        return;
    QTreeWidgetItem* item = ItemAt(m_lastDragPos);
    if (!item || item->isExpanded() || item->childCount() == 0 || KeyOfItem(item) != m_strLastHoverKey)
        return;
    if (m_dragImage)
        m_dragImage->hide();
    item->setExpanded(true);
    SetDropHighlight(ItemAt(m_lastDragPos));
    if (m_dragImage)
        m_dragImage->show();
}

// The dragged and target keys are copied before the drag state is cleared, since the drop below
// needs them.
void ctlBaumstruktur::EndDrag(bool blnDrop) {
    trvBaumstruktur->viewport()->releaseMouse();
    trvBaumstruktur->viewport()->unsetCursor();
    if (m_dragImage)
        m_dragImage->hide();
    tmrAutoExpand->stop();
    tmrAutoScroll->stop();
    const QString dragged = m_strDragKey;
    const QString target = m_strDropKey;
    SetDropHighlight(nullptr);
    m_strDragKey.clear();
    m_strLastHoverKey.clear();
    m_armedButton = Qt::NoButton;
    m_strArmedKey.clear();
    const QStringList selected = SelectedKeys();
    // A dragged node that is one of several selected moves the whole selection; otherwise the
    // single node moves, and only when the core accepts the target. Busy keeps the selection
    // changes of the move from counting as clicks.
    if (blnDrop && selected.size() > 1 && selected.contains(dragged)) {
        Busy busy(this);
        cErrors->Guard([&] { m_core->DropEntries(selected, target); });
    } else if (blnDrop && m_core->IsValidDropTarget(dragged, target)) {
        Busy busy(this);
        cErrors->Guard([&] { m_core->DropEntry(dragged, target); });
    }
}

// Enter and move events are accepted when the data has text or URLs; every event is swallowed, so
// the view never handles an outside drop itself.
bool ctlBaumstruktur::OnExternalDrop(QEvent* event) {
    auto* de = static_cast<QDropEvent*>(event);
    const QMimeData* data = de->mimeData();
    const bool usable = data && (data->hasText() || data->hasUrls());
    if (event->type() != QEvent::Drop) {
        if (usable)
            de->acceptProposedAction();
        else
            de->ignore();
        return true;
    }
    if (!usable)
        return true;
    const QPoint pos = de->position().toPoint();
    // The core picks the folder for the node under the pointer, which may be none.
    const long folder = m_core->DropTargetFolder(KeyOfItem(ItemAt(pos)));
    QStringList files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    // File managers also offer the files as text; a list of local files is taken as files.
    RunCommand(
        [&] {
            // Whatever the drop adds is one step to undo, a dropped bookmark file included.
            clsUndoStep step(Store(), QStringLiteral("Ablegen"));
            // The data counts as files only when every URL is a local file; otherwise its text is
            // dropped, and failing that the first URL as text.
            if (!files.isEmpty() && files.size() == data->urls().size())
                m_core->DropFiles(files, folder);
            else if (data->hasText())
                m_core->DropText(data->text().trimmed(), folder);
            else if (!data->urls().isEmpty())
                m_core->DropText(data->urls().constFirst().toString(), folder);
            step.Commit();
        },
        true);
    de->acceptProposedAction();
    // The signal goes out after the drop has been handled, with the same data and position.
    Q_EMIT OLEDragDrop(data, de->dropAction(), de->buttons(), de->modifiers(), pos.x(), pos.y());
    return true;
}

// --- several selected nodes --------------------------------------------------------------------

QStringList ctlBaumstruktur::SelectedKeys() const {
    // The current node comes first so that callers can treat it as the leading one; with nothing
    // selected the current node alone is returned.
    QStringList keys;
    QTreeWidgetItem* current = trvBaumstruktur->currentItem();
    if (current && current->isSelected())
        keys << KeyOfItem(current);
    for (QTreeWidgetItem* item : trvBaumstruktur->selectedItems())
        if (item != current)
            keys << KeyOfItem(item);
    if (keys.isEmpty() && current)
        keys << KeyOfItem(current);
    return keys;
}

// Unknown keys are skipped, and the first key found becomes the current node. Rows are selected in
// runs per parent: children selected at rows 2, 3, 4 and 7 give the ranges 2 to 4 and 7 to 7.
void ctlBaumstruktur::SelectNodes(const QStringList& keys) {
    Flush();
    QList<QTreeWidgetItem*> items;
    for (const QString& key : keys)
        if (QTreeWidgetItem* item = m_items.value(key))
            items << item;
    if (items.isEmpty())
        return;
    Busy busy(this);
    trvBaumstruktur->setCurrentItem(items.constFirst(), 0, QItemSelectionModel::ClearAndSelect);
    // One selection change for all of them, in runs of neighbours: a folder of many thousand
    // entries selected one by one would report as many changes (and finding an item's row costs
    // the length of its level, so each level is walked once).
    const QSet<QTreeWidgetItem*> wanted(items.begin(), items.end());
    QSet<QTreeWidgetItem*> parents;
    for (QTreeWidgetItem* item : std::as_const(items))
        parents.insert(item->parent());
    // Builds a model index by walking up to the top and back down, one row lookup per level.
    const std::function<QModelIndex(QTreeWidgetItem*)> indexOf = [&](QTreeWidgetItem* item) -> QModelIndex {
        if (!item)
            return QModelIndex();
        QTreeWidgetItem* parent = item->parent();
        const int row = parent ? parent->indexOfChild(item) : trvBaumstruktur->indexOfTopLevelItem(item);
        return trvBaumstruktur->model()->index(row, 0, indexOf(parent));
    };
    QItemSelection selection;
    for (QTreeWidgetItem* parent : std::as_const(parents)) {
        const QModelIndex parentIndex = indexOf(parent);
        const int count = parent ? parent->childCount() : trvBaumstruktur->topLevelItemCount();
        const auto child = [&](int i) { return parent ? parent->child(i) : trvBaumstruktur->topLevelItem(i); };
        for (int i = 0; i < count;) {
            if (!wanted.contains(child(i))) {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < count && wanted.contains(child(j + 1)))
                ++j;
            selection.select(trvBaumstruktur->model()->index(i, 0, parentIndex),
                             trvBaumstruktur->model()->index(j, 0, parentIndex));
            i = j + 1;
        }
    }
    // All ranges are applied in one call, so the view reports a single selection change.
    trvBaumstruktur->selectionModel()->select(selection, QItemSelectionModel::Select);
    trvBaumstruktur->scrollToItem(items.constFirst());
}

// Returns false when there is no item, no Ctrl or Shift, no current node, or the tree shows
// folders only; the caller then leaves the click to the view.
bool ctlBaumstruktur::SelectWithModifiers(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    QTreeWidgetItem* current = trvBaumstruktur->currentItem();
    if (!item || !(ctrl || shift) || !current || ShowOnlyFolders())
        return false;
    trvBaumstruktur->setFocus(Qt::MouseFocusReason);
    Busy busy(this);
    if (shift) {
        // From the current node to the clicked one, in the order the tree shows them.
        const bool down = trvBaumstruktur->visualItemRect(item).top() >= trvBaumstruktur->visualItemRect(current).top();
        // Shift alone replaces the selection; with Ctrl as well the range is added to it.
        if (!ctrl)
            trvBaumstruktur->clearSelection();
        for (QTreeWidgetItem* i = current; i;
             i = down ? trvBaumstruktur->itemBelow(i) : trvBaumstruktur->itemAbove(i)) {
            i->setSelected(true);
            if (i == item)
                break;
        }
        return true;
    }
    // A Ctrl click on the current node while it is not selected selects it instead of toggling it
    // off.
    if (item == current && !item->isSelected()) {
        item->setSelected(true);
        return true;
    }
    item->setSelected(!item->isSelected());
    // The edit panel shows a selected entry: when the current one is taken out, the next
    // selected one takes its place.
    if (!current->isSelected()) {
        const QList<QTreeWidgetItem*> selected = trvBaumstruktur->selectedItems();
        if (!selected.isEmpty()) {
            // NoUpdate moves the current node without changing the selection just made.
            trvBaumstruktur->setCurrentItem(selected.constFirst(), 0, QItemSelectionModel::NoUpdate);
            cErrors->Guard([this] { m_core->CallNodeClick(); });
        }
    }
    return true;
}

// Folder-only mode also limits the view to a single selection.
void ctlBaumstruktur::setShowOnlyFolders(bool v) {
    m_core->setShowOnlyFolders(v);
    // A tree that picks a folder picks one.
    trvBaumstruktur->setSelectionMode(v ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}
