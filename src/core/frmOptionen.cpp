/*
 * Builds and runs the options dialog: a category list on the left switches a stacked widget whose
 * pages are built in the same order as the category table. The constructor builds the pages, sets
 * the texts and wires the handlers, and only then loads the values, so loading goes through the
 * same handlers as the user's edits. Each handler writes straight into the shared cSettings object
 * as its control changes, and several of them read the stored value back to show what the store
 * kept. OK checks the CA file, saves the settings and reports whether the sort order changed.
 * Cancel reloads the settings, which drops every change made while the dialog was open.
 */
#include "core/frmOptionen.h"

#include "core/clsErrors.h"
#include "core/clsMailPassword.h"
#include "core/clsSettings.h"
#include "core/clsSettingsShortcuts.h"
#include "core/gui/modWindowsGui.h"
#include "core/modBrowserDefaults.h"
#include "core/modClasses.h"
#include "core/modDesktopSupport.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "core/modVirtualKeys.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSslCertificate>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Language section for this dialog's own texts. It is also passed where a text takes an argument,
// as the sort level titles and the browser slot actions do.
const QString kSection = QStringLiteral("frmOptionen");

// Looks up a key in this dialog's language section.
QString T(const char* key) {
    return GetLanguageText(QLatin1String(key), kSection);
}
// Looks up a key without a section, for texts shared with other windows such as the OK and Cancel
// captions and the sort column names.
QString M(const char* key) {
    return GetLanguageText(QLatin1String(key));
}

// Sets the object name and hands back the same pointer with its own type, so a widget can be
// created, named and stored in one expression.
template <class W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// The box shows a combination as the menus show theirs ("Strg+Alt+L" with Qt's German texts);
// the settings keep the numbers they always kept.
QString MenuShortcutText(int intKeyCode, bool blnShift, bool blnControl, bool blnAlt, bool blnSuper) {
    // A key code with no known name gives an empty box rather than a partial combination.
    if (VirtualKeyName(intKeyCode).isEmpty())
        return QString();
    bool keypad = false;
    // The conversion sets keypad for number-pad keys. It becomes KeypadModifier below, so the text
    // tells those keys apart from the main row.
    const int key = QtKeyFromVirtualKey(intKeyCode, &keypad);
    // Codes that have no Qt key are still shown, through the program's own shortcut text.
    if (key == Qt::Key_unknown)
        return ShortcutText(intKeyCode, blnShift, blnControl, blnAlt, blnSuper);
    Qt::KeyboardModifiers mods;
    mods.setFlag(Qt::ControlModifier, blnControl);
    mods.setFlag(Qt::AltModifier, blnAlt);
    mods.setFlag(Qt::ShiftModifier, blnShift);
    mods.setFlag(Qt::MetaModifier, blnSuper);
    mods.setFlag(Qt::KeypadModifier, keypad);
    return QKeySequence(QKeyCombination(mods, Qt::Key(key))).toString(QKeySequence::NativeText);
}

// The modifiers held so far, as the start of a combination ("Strg+Alt+"); "" for none.
QString PendingModifiersText(Qt::KeyboardModifiers mods) {
    // Only the four modifiers a combination can use are kept. Other bits, such as Keypad, never
    // count as held.
    mods &= Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    if (!mods)
        return QString();
    // Qt formats modifiers only together with a key, so a placeholder A is added and its single
    // character chopped off. For example, Ctrl with Alt gives Ctrl+Alt+A, which is shown as
    // Ctrl+Alt+.
    return QKeySequence(QKeyCombination(mods, Qt::Key_A)).toString(QKeySequence::NativeText).chopped(1);
}

// Keys that only modify others. Pressing one of them never completes a combination.
bool IsModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// The modifier a modifier key stands for.
Qt::KeyboardModifiers ModifierOfKey(int key) {
    // AltGr and the Hyper keys give NoModifier. They count as modifier keys but add nothing to the
    // pending text.
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

// One entry of the category list. key is stored on the list item and compared by PageForCategory;
// caption is the text the list shows.
struct Category {
    const char* key;
    const char* caption;
};
// The position here is the page's index in the stacked widget. BuildPages adds the pages in this
// same order, so a new category needs its page added at the same position.
const Category kCategories[] = {
    {"misc", "Allgemein"},          {"browser", "Browser"},         {"addbookmarks", "Bookmarks hinzufügen"},
    {"sort", "Sortieren"},          {"docking", "Docking"},         {"treeview", "Baumansicht"},
    {"confirmations", "Meldungen"}, {"mainwindow", "Hauptfenster"}, {"mail", "Mail"}};

// The actions offered on the shortcut page, with the definition each one stands for.
struct ShortcutAction {
    // textKey is the language key of the combo text. definition is the name the shortcut
    // collection knows the action by, and it is stored as the combo item's data.
    const char* textKey;
    const char* definition;
};
// The combo is filled in this order, so a combo index is also an index into this table.
// ShowBrowserSlotNames relies on that when it renames the browser actions.
const ShortcutAction kShortcutActions[] = {{"URLvIE", "URLvIE"},           {"URLvNC", "URLvNS"},
                                           {"URLvOP", "URLvOP"},           {"URLvClip", "URLvClip"},
                                           {"ActivateLKH", "ActivateLKH"}, {"SearchBookmark", "Search"}};

// Fixed width of the category list in pixels; the page area takes the rest.
const int kCategoryColumnWidth = 170;

// The number a text starts with; 0 when it starts with anything else. Signs are not read, so
// the boxes never produce a negative count.
int NumberValue(const QString& strText) {
    // Leading and trailing blanks are ignored.
    const QString t = strText.trimmed();
    qsizetype n = 0;
    // Only ASCII digits count, because isDigit on its own also accepts digits of other scripts.
    while (n < t.size() && t.at(n).isDigit() && t.at(n).unicode() < 128)
        ++n;
    bool ok = false;
    // At most nine digits are read, so the value always fits an int. For example, 1234567890123
    // reads as 123456789, 42x reads as 42, and -5 or x reads as 0.
    const int value = t.left(std::min<qsizetype>(n, 9)).toInt(&ok);
    // ok is false only when there is no digit at all, and that gives 0.
    return ok ? value : 0;
}

// "Name (x.exe)|x.exe|Alle Dateien (*.*)|*.*" as a Qt filter list. "*.*" becomes "*": programs
// here have no extension.
QStringList QtFilters(const QString& strFilter) {
    // The parts come in name and pattern pairs. An odd last part has no partner and is ignored.
    const QStringList parts = strFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts.at(i);
        // A bracketed pattern already in the name is cut off and rebuilt from the pattern part.
        // For example, Name (x.exe) with x.exe stays Name (x.exe).
        const qsizetype paren = name.lastIndexOf(QLatin1String(" ("));
        if (paren > 0)
            name = name.left(paren);
        QString pattern = parts.at(i + 1);
        // For example, Alle Dateien (*.*) with *.* becomes Alle Dateien (*).
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        // Qt separates several patterns with blanks where the source text uses semicolons, so
        // *.pem;*.crt becomes *.pem *.crt.
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << name + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return filters;
}

// A titled frame for one group of controls; InitLanguage sets the title later.
QGroupBox* frame(QWidget* parent, const QString& name) {
    return named(new QGroupBox(parent), name);
}

// One page of the stack, named with its index. It gets a margin-free vertical layout, which the
// page builders fetch again through layout().
QWidget* page(QWidget* parent, int index) {
    auto* w = named(new QWidget(parent), QStringLiteral("fraOptions_%1").arg(index));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

// The width fits digits + 1 zeros plus 16 pixels of frame. For example, two digits with a zero 8
// pixels wide give 8 × 3 + 16 = 40. The maximum length keeps typed numbers within those digits.
void setNumberBoxWidth(QLineEdit* box, int digits) {
    box->setMaxLength(digits);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (digits + 1) + 16);
    box->setAlignment(Qt::AlignRight);
}

// The small browse button placed to the right of a path box.
QPushButton* ellipsisButton(QWidget* parent, const QString& name) {
    auto* b = named(new QPushButton(QStringLiteral("..."), parent), name);
    b->setFixedWidth(32);
    return b;
}

// Both the Window and Button roles take the colour so the check box paints it behind its text.
// Without autoFillBackground the palette colour would not be drawn.
void setBackground(QWidget* w, const QColor& color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Button, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace

// A fixed dialog: no minimise or maximise button.
frmOptionen::frmOptionen(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmOptionen"));
    setModal(true);

    // The pickers are held in members, and all picking in the dialog goes through them. These
    // defaults open the real dialogs with the form as parent.
    PickColor = [this](const std::optional<QColor>& preset) -> std::optional<QColor> {
        // Without a preset the colour dialog opens on white. A cancelled dialog returns an invalid
        // colour, which is reported as no value.
        const QColor c = QColorDialog::getColor(preset.value_or(Qt::white), this);
        if (!c.isValid())
            return std::nullopt;
        return c;
    };
    PickFile = [this](const QString& strFilter, const QString& strStart) {
        // Splits the ;;-joined list built by QtFilters so its last entry can be preselected.
        const QStringList filters = strFilter.split(QStringLiteral(";;"));
        // Linux programs do not match the Windows program names of the first filter.
        QString selected = filters.isEmpty() ? QString() : filters.last();
        return QFileDialog::getOpenFileName(this, QString(), strStart, strFilter, &selected);
    };
    PickFolder = [this](const QString& strPrompt, const QString& strStart) {
        return BrowseForFolder(this, strPrompt, strStart);
    };

    // The order matters. Texts need the widgets. Handlers are connected only after InitLanguage
    // has filled the combos, so the filling fires nothing. LoadValues comes last, so loading runs
    // through the handlers.
    BuildPages();
    InitLanguage();
    ConnectControls();
    LoadValues();
    // Loading set the sort combos, and their handlers marked the tree for re-sorting. The user has
    // changed nothing yet, so the mark is cleared.
    m_to_reload_struct = false;

    // At least 720 × 470, and larger when the contents ask for more.
    resize(sizeHint().expandedTo(QSize(720, 470)));
    LoadPos(this, 0, 0, false);
    // Fixed size: window managers then offer no maximise either.
    setFixedSize(size());
}

// Every widget is a child of the dialog and is destroyed with it.
frmOptionen::~frmOptionen() = default;

// ---------------------------------------------------------------------------------------------
// Building

void frmOptionen::BuildPages() {
    lstCategories = named(new QTreeWidget(this), QStringLiteral("lstCategories"));
    lstCategories->setColumnCount(1);
    lstCategories->setRootIsDecorated(false);
    lstCategories->setUniformRowHeights(true);
    lstCategories->setFixedWidth(kCategoryColumnWidth);
    lstCategories->header()->setSectionsClickable(false);
    lstCategories->header()->setStretchLastSection(true);
    lstCategories->setHeaderLabels({QStringLiteral("Kategorien")});
    for (const Category& c : kCategories) {
        auto* item = new QTreeWidgetItem(lstCategories, {QString::fromUtf8(c.caption)});
        // The category key travels with the item, so the selection handler finds the page without
        // depending on row numbers.
        item->setData(0, Qt::UserRole, QLatin1String(c.key));
    }

    stkOptions = named(new QStackedWidget(this), QStringLiteral("stkOptions"));
    // Same order as kCategories, so each page's stack index is its position in that table.
    fraOptions = {BuildPageGeneral(),       BuildPageBrowser(),    BuildPageAddBookmarks(),
                  BuildPageSort(),          BuildPageDocking(),    BuildPageTreeview(),
                  BuildPageConfirmations(), BuildPageMainWindow(), BuildPageMail()};
    for (QWidget* w : fraOptions)
        stkOptions->addWidget(w);

    cmdOK = named(new QPushButton(this), QStringLiteral("cmdOK"));
    // OK is the default button, so Enter in any box presses it.
    cmdOK->setDefault(true);
    cmdAbbrechen = named(new QPushButton(this), QStringLiteral("cmdAbbrechen"));

    auto* body = new QHBoxLayout;
    body->addWidget(lstCategories);
    body->addWidget(stkOptions, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
}

QWidget* frmOptionen::BuildPageGeneral() {
    QWidget* p = page(this, 0);
    auto* layout = static_cast<QVBoxLayout*>(p->layout());

    fraAllgemeinVerschiedenes = frame(p, QStringLiteral("fraAllgemeinVerschiedenes"));
    chkAllgemeinShowInTray = named(new QCheckBox(fraAllgemeinVerschiedenes), QStringLiteral("chkAllgemeinShowInTray"));
    chkAllgemeinCloseToTray =
        named(new QCheckBox(fraAllgemeinVerschiedenes), QStringLiteral("chkAllgemeinCloseToTray"));
    chkAllgemeinUseTrash = named(new QCheckBox(fraAllgemeinVerschiedenes), QStringLiteral("chkAllgemeinUseTrash"));
    auto* misc = new QVBoxLayout(fraAllgemeinVerschiedenes);
    misc->addWidget(chkAllgemeinShowInTray);
    auto* indent = new QHBoxLayout;
    // Indented under the tray box, whose state enables it (see ApplyEnableRules).
    indent->addSpacing(20);
    indent->addWidget(chkAllgemeinCloseToTray);
    misc->addLayout(indent);
    lblAllgemeinNoTray = named(new QLabel(fraAllgemeinVerschiedenes), QStringLiteral("lblAllgemeinNoTray"));
    lblAllgemeinNoTray->setWordWrap(true);
    // Shown only where the desktop has no tray.
    lblAllgemeinNoTray->setVisible(!blnDesktopTrayAvailable());
    auto* noTray = new QHBoxLayout;
    noTray->addSpacing(20);
    noTray->addWidget(lblAllgemeinNoTray);
    misc->addLayout(noTray);
    misc->addWidget(chkAllgemeinUseTrash);

    fraAllgemeinStart = frame(p, QStringLiteral("fraAllgemeinStart"));
    chkAllgemeinAutostart = named(new QCheckBox(fraAllgemeinStart), QStringLiteral("chkAllgemeinAutostart"));
    chkAllgemeinNurEinmalStarten =
        named(new QCheckBox(fraAllgemeinStart), QStringLiteral("chkAllgemeinNurEinmalStarten"));
    chkAllgemeinReopenDB = named(new QCheckBox(fraAllgemeinStart), QStringLiteral("chkAllgemeinReopenDB"));
    auto* start = new QVBoxLayout(fraAllgemeinStart);
    start->addWidget(chkAllgemeinAutostart);
    start->addWidget(chkAllgemeinNurEinmalStarten);
    start->addWidget(chkAllgemeinReopenDB);

    fraAllgemeinAutoUpdate = frame(p, QStringLiteral("fraAllgemeinAutoUpdate"));
    chkAllgemeinAutoUpdate = named(new QCheckBox(fraAllgemeinAutoUpdate), QStringLiteral("chkAllgemeinAutoUpdate"));
    lblBezAllgemeinAutoUpdate1 =
        named(new QLabel(fraAllgemeinAutoUpdate), QStringLiteral("lblBezAllgemeinAutoUpdate1"));
    txtAllgemeinAutoUpdate = named(new QLineEdit(fraAllgemeinAutoUpdate), QStringLiteral("txtAllgemeinAutoUpdate"));
    // Two digits for the interval in days.
    setNumberBoxWidth(txtAllgemeinAutoUpdate, 2);
    lblBezAllgemeinAutoUpdate2 =
        named(new QLabel(fraAllgemeinAutoUpdate), QStringLiteral("lblBezAllgemeinAutoUpdate2"));
    cmdAllgmeinAutoUpdateCheckNow =
        named(new QPushButton(fraAllgemeinAutoUpdate), QStringLiteral("cmdAllgmeinAutoUpdateCheckNow"));
    auto* update = new QVBoxLayout(fraAllgemeinAutoUpdate);
    update->addWidget(chkAllgemeinAutoUpdate);
    auto* days = new QHBoxLayout;
    days->addSpacing(20);
    days->addWidget(lblBezAllgemeinAutoUpdate1);
    days->addWidget(txtAllgemeinAutoUpdate);
    days->addWidget(lblBezAllgemeinAutoUpdate2);
    days->addStretch();
    // The check-now button sits at the right end of the interval row.
    days->addWidget(cmdAllgmeinAutoUpdateCheckNow);
    update->addLayout(days);

    fraAllgemeinPfade = frame(p, QStringLiteral("fraAllgemeinPfade"));
    lblBezAllgemeinPfadeStandard = named(new QLabel(fraAllgemeinPfade), QStringLiteral("lblBezAllgemeinPfadeStandard"));
    txtAllgemeinPfadeStandard = named(new QLineEdit(fraAllgemeinPfade), QStringLiteral("txtAllgemeinPfadeStandard"));
    cmdAllgemeinPfadeStandard = ellipsisButton(fraAllgemeinPfade, QStringLiteral("cmdAllgemeinPfadeStandard"));
    auto* paths = new QHBoxLayout(fraAllgemeinPfade);
    paths->addWidget(lblBezAllgemeinPfadeStandard);
    paths->addWidget(txtAllgemeinPfadeStandard, 1);
    paths->addWidget(cmdAllgemeinPfadeStandard);

    layout->addWidget(fraAllgemeinVerschiedenes);
    layout->addWidget(fraAllgemeinStart);
    layout->addWidget(fraAllgemeinAutoUpdate);
    layout->addWidget(fraAllgemeinPfade);
    layout->addStretch();
    return p;
}

QWidget* frmOptionen::BuildPageBrowser() {
    QWidget* p = page(this, 1);
    auto* layout = static_cast<QVBoxLayout*>(p->layout());

    fraBrowserStarteURLMit = frame(p, QStringLiteral("fraBrowserStarteURLMit"));
    optBrowserStarteMitStandardbrowser =
        named(new QRadioButton(fraBrowserStarteURLMit), QStringLiteral("optBrowserStarteMitStandardbrowser"));
    optBrowserStarteMitInternetExplorer =
        named(new QRadioButton(fraBrowserStarteURLMit), QStringLiteral("optBrowserStarteMitInternetExplorer"));
    optBrowserStarteMitNetscape =
        named(new QRadioButton(fraBrowserStarteURLMit), QStringLiteral("optBrowserStarteMitNetscape"));
    optBrowserStarteMitOpera =
        named(new QRadioButton(fraBrowserStarteURLMit), QStringLiteral("optBrowserStarteMitOpera"));
    auto* with = new QVBoxLayout(fraBrowserStarteURLMit);
    with->addWidget(optBrowserStarteMitStandardbrowser);
    with->addWidget(optBrowserStarteMitInternetExplorer);
    with->addWidget(optBrowserStarteMitNetscape);
    with->addWidget(optBrowserStarteMitOpera);

    fraBrowserURLÖffnen = frame(p, QStringLiteral("fraBrowserURLÖffnen"));
    chkBrowserUseNewWindow = named(new QCheckBox(fraBrowserURLÖffnen), QStringLiteral("chkBrowserUseNewWindow"));
    chkBrowserMaximizeBrowser = named(new QCheckBox(fraBrowserURLÖffnen), QStringLiteral("chkBrowserMaximizeBrowser"));
    auto* open = new QVBoxLayout(fraBrowserURLÖffnen);
    open->addWidget(chkBrowserUseNewWindow);
    open->addWidget(chkBrowserMaximizeBrowser);

    fraBrowserInstallierte = frame(p, QStringLiteral("fraBrowserInstallierte"));
    auto* installed = new QGridLayout(fraBrowserInstallierte);
    struct Row {
        QLabel** label;
        QLineEdit** box;
        QPushButton** button;
        const char* name;
    };
    // Each row names the member pointers to fill, so one loop builds the three program slots. The
    // object names are put together from a prefix and the slot name.
    const Row rows[] = {
        {&lblBezBrowserInstallierteInternetExplorer, &txtBrowserInstallierteInternetExplorer,
         &cmdBrowserInstallierteInternetExplorer, "InternetExplorer"},
        {&lblBezBrowserInstallierteNetscape, &txtBrowserInstallierteNetscape, &cmdBrowserInstallierteNetscape,
         "Netscape"},
        {&lblBezBrowserInstallierteOpera, &txtBrowserInstallierteOpera, &cmdBrowserInstallierteOpera, "Opera"}};
    int r = 0;
    for (const Row& row : rows) {
        const QString suffix = QStringLiteral("BrowserInstallierte") + QLatin1String(row.name);
        *row.label = named(new QLabel(fraBrowserInstallierte), QStringLiteral("lblBez") + suffix);
        *row.box = named(new QLineEdit(fraBrowserInstallierte), QStringLiteral("txt") + suffix);
        *row.button = ellipsisButton(fraBrowserInstallierte, QStringLiteral("cmd") + suffix);
        installed->addWidget(*row.label, r, 0);
        installed->addWidget(*row.box, r, 1);
        installed->addWidget(*row.button, r, 2);
        ++r;
    }
    installed->setColumnStretch(1, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(fraBrowserStarteURLMit, 1);
    top->addWidget(fraBrowserURLÖffnen, 1);
    layout->addLayout(top);
    layout->addWidget(fraBrowserInstallierte);
    layout->addStretch();
    return p;
}

QWidget* frmOptionen::BuildPageAddBookmarks() {
    QWidget* p = page(this, 2);
    auto* layout = static_cast<QVBoxLayout*>(p->layout());

    chkAddBookmarksGlobalKeys = named(new QCheckBox(p), QStringLiteral("chkAddBookmarksGlobalKeys"));
    fraAddBookmarksGlobalKeys = frame(p, QStringLiteral("fraAddBookmarksGlobalKeys"));
    lblBezAddBookmarksGlobalKeysAktion =
        named(new QLabel(fraAddBookmarksGlobalKeys), QStringLiteral("lblBezAddBookmarksGlobalKeysAktion"));
    cboAddBookmarksGlobalKeysAktion =
        named(new QComboBox(fraAddBookmarksGlobalKeys), QStringLiteral("cboAddBookmarksGlobalKeysAktion"));
    chkAddBookmarksGlobalKeysAktiv =
        named(new QCheckBox(fraAddBookmarksGlobalKeys), QStringLiteral("chkAddBookmarksGlobalKeysAktiv"));
    lblBezAddBookmarksGlobalKeysShortcut =
        named(new QLabel(fraAddBookmarksGlobalKeys), QStringLiteral("lblBezAddBookmarksGlobalKeysShortcut"));
    txtAddBookmarksGlobalKeysShortcut =
        named(new QLineEdit(fraAddBookmarksGlobalKeys), QStringLiteral("txtAddBookmarksGlobalKeysShortcut"));
    // Read-only: the box takes key combinations through eventFilter and never takes typed text.
    txtAddBookmarksGlobalKeysShortcut->setReadOnly(true);
    // Key, focus and override events of this box go to this dialog's eventFilter first.
    txtAddBookmarksGlobalKeysShortcut->installEventFilter(this);
    auto* keys = new QGridLayout(fraAddBookmarksGlobalKeys);
    keys->addWidget(lblBezAddBookmarksGlobalKeysAktion, 0, 0);
    keys->addWidget(cboAddBookmarksGlobalKeysAktion, 0, 1);
    keys->addWidget(chkAddBookmarksGlobalKeysAktiv, 1, 1);
    keys->addWidget(lblBezAddBookmarksGlobalKeysShortcut, 2, 0);
    keys->addWidget(txtAddBookmarksGlobalKeysShortcut, 2, 1);
    keys->setColumnStretch(1, 1);

    lblAddBookmarksGlobalKeysWayland = named(new QLabel(p), QStringLiteral("lblAddBookmarksGlobalKeysWayland"));
    lblAddBookmarksGlobalKeysWayland->setWordWrap(true);
    // Shown only where global shortcuts are not available.
    lblAddBookmarksGlobalKeysWayland->setVisible(!GlobalShortcutsAvailable());

    chkAddBookmarksWarchClipb = named(new QCheckBox(p), QStringLiteral("chkAddBookmarksWarchClipb"));
    chkAddBookmarksFetchTitle = named(new QCheckBox(p), QStringLiteral("chkAddBookmarksFetchTitle"));

    layout->addWidget(chkAddBookmarksGlobalKeys);
    layout->addWidget(fraAddBookmarksGlobalKeys);
    layout->addWidget(lblAddBookmarksGlobalKeysWayland);
    layout->addSpacing(8);
    layout->addWidget(chkAddBookmarksWarchClipb);
    layout->addWidget(chkAddBookmarksFetchTitle);
    layout->addStretch();
    return p;
}

QWidget* frmOptionen::BuildPageSort() {
    QWidget* p = page(this, 3);
    auto* layout = static_cast<QVBoxLayout*>(p->layout());
    // Three sort levels. Each is a frame with a key combo and an ascending/descending pair; the
    // two radio buttons share the frame and so exclude each other.
    for (int level = 0; level < 3; ++level) {
        QGroupBox* f = frame(p, QStringLiteral("fraSortBaumstruktKey_%1").arg(level));
        // The .at() accesses are bound-checked, so a level beyond 2 throws instead of writing past
        // the arrays.
        fraSortBaumstruktKey.at(level) = f;
        cboSortBaumstruktKey.at(level) = named(new QComboBox(f), QStringLiteral("cboSortBaumstruktKey_%1").arg(level));
        optSortBaumstruktKeyAsc.at(level) =
            named(new QRadioButton(f), QStringLiteral("optSortBaumstruktKeyAsc_%1").arg(level));
        optSortBaumstruktKeyDesc.at(level) =
            named(new QRadioButton(f), QStringLiteral("optSortBaumstruktKeyDesc_%1").arg(level));
        auto* row = new QHBoxLayout(f);
        row->addWidget(cboSortBaumstruktKey.at(level), 1);
        row->addSpacing(12);
        row->addWidget(optSortBaumstruktKeyAsc.at(level));
        row->addWidget(optSortBaumstruktKeyDesc.at(level));
        layout->addWidget(f);
    }
    layout->addStretch();
    return p;
}

QWidget* frmOptionen::BuildPageDocking() {
    QWidget* p = page(this, 4);
    auto* layout = static_cast<QVBoxLayout*>(p->layout());
    fraInterfaceDocking = frame(p, QStringLiteral("fraInterfaceDocking"));
    chkInterfaceDockingAlwaysOnTop =
        named(new QCheckBox(fraInterfaceDocking), QStringLiteral("chkInterfaceDockingAlwaysOnTop"));
    chkInterfaceDockingAutohide =
        named(new QCheckBox(fraInterfaceDocking), QStringLiteral("chkInterfaceDockingAutohide"));
    chkInterfaceDockingSingleClick =
        named(new QCheckBox(fraInterfaceDocking), QStringLiteral("chkInterfaceDockingSingleClick"));
    auto* docking = new QVBoxLayout(fraInterfaceDocking);
    docking->addWidget(chkInterfaceDockingAlwaysOnTop);
    docking->addWidget(chkInterfaceDockingAutohide);
    docking->addWidget(chkInterfaceDockingSingleClick);
    lblInterfaceDockingNoEdge = named(new QLabel(fraInterfaceDocking), QStringLiteral("lblInterfaceDockingNoEdge"));
    lblInterfaceDockingNoEdge->setWordWrap(true);
    lblInterfaceDockingNoEdge->setVisible(!blnDesktopEdgeReservable());
    docking->addWidget(lblInterfaceDockingNoEdge);
    layout->addWidget(fraInterfaceDocking);
    layout->addStretch();
    return p;
}

QWidget* frmOptionen::BuildPageTreeview() {
    QWidget* p = page(this, 5);
    auto* layout = static_cast<QVBoxLayout*>(p->layout());

    fraInterfaceVIsitedLinks = frame(p, QStringLiteral("fraInterfaceVIsitedLinks"));
    chkInterfaceVisitedHiglight =
        named(new QCheckBox(fraInterfaceVIsitedLinks), QStringLiteral("chkInterfaceVisitedHiglight"));
    lblBezInterfaceDays = named(new QLabel(fraInterfaceVIsitedLinks), QStringLiteral("lblBezInterfaceDays"));
    txtInterfaceDays = named(new QLineEdit(fraInterfaceVIsitedLinks), QStringLiteral("txtInterfaceDays"));
    setNumberBoxWidth(txtInterfaceDays, 2);
    lblBezInterfaceColor = named(new QLabel(fraInterfaceVIsitedLinks), QStringLiteral("lblBezInterfaceColor"));
    lblInterfaceColorSample = named(new QLabel(fraInterfaceVIsitedLinks), QStringLiteral("lblInterfaceColorSample"));
    // The sample is drawn like a link, underlined with a hand cursor. Clicking it opens the colour
    // picker through eventFilter.
    QFont linkFont = lblInterfaceColorSample->font();
    linkFont.setUnderline(true);
    lblInterfaceColorSample->setFont(linkFont);
    lblInterfaceColorSample->setCursor(Qt::PointingHandCursor);
    lblInterfaceColorSample->installEventFilter(this);
    cmdInterfaceColor = ellipsisButton(fraInterfaceVIsitedLinks, QStringLiteral("cmdInterfaceColor"));
    auto* visited = new QGridLayout(fraInterfaceVIsitedLinks);
    visited->addWidget(chkInterfaceVisitedHiglight, 0, 0, 1, 4);
    visited->addWidget(lblBezInterfaceDays, 1, 0);
    visited->addWidget(txtInterfaceDays, 1, 1, Qt::AlignLeft);
    visited->addWidget(lblBezInterfaceColor, 2, 0);
    visited->addWidget(lblInterfaceColorSample, 2, 1);
    visited->addWidget(cmdInterfaceColor, 2, 2);
    visited->setColumnStretch(3, 1);
    visited->setColumnMinimumWidth(0, 120);

    fraTreeviewColorLinks = frame(p, QStringLiteral("fraTreeviewColorLinks"));
    auto* rating = new QVBoxLayout(fraTreeviewColorLinks);
    // One check box per rating, from unrated to the best. Index i is the rating number passed to
    // the settings.
    for (int i = 0; i < 5; ++i) {
        chkTreeviewColorLinks.at(i) =
            named(new QCheckBox(fraTreeviewColorLinks), QStringLiteral("chkTreeviewColorLinks_%1").arg(i));
        rating->addWidget(chkTreeviewColorLinks.at(i), 0, Qt::AlignLeft);
    }

    layout->addWidget(fraInterfaceVIsitedLinks);
    layout->addWidget(fraTreeviewColorLinks);
    layout->addStretch();
    return p;
}

QWidget* frmOptionen::BuildPageConfirmations() {
    QWidget* p = page(this, 6);
    auto* layout = static_cast<QVBoxLayout*>(p->layout());
    fraQuestionsQuerys = frame(p, QStringLiteral("fraQuestionsQuerys"));
    auto* questions = new QVBoxLayout(fraQuestionsQuerys);
    const std::pair<QCheckBox**, const char*> boxes[] = {
        {&chkQuestionsAskBeforeDeleting, "chkQuestionsAskBeforeDeleting"},
        {&chkQuestionsAskWhenDeletingSubitems, "chkQuestionsAskWhenDeletingSubitems"},
        {&chkQuestionsAskWhenEmptyRecycleBinOrFolder, "chkQuestionsAskWhenEmptyRecycleBinOrFolder"},
        {&chkQuestionsAskWhenChanged, "chkQuestionsAskWhenChanged"},
        {&chkQuestionsAskObZusammenführen, "chkQuestionsAskObZusammenführen"},
        {&chkQuestionsAskBeforeSync, "chkQuestionsAskBeforeSync"}};
    for (const auto& [box, name] : boxes) {
        *box = named(new QCheckBox(fraQuestionsQuerys), QString::fromUtf8(name));
        questions->addWidget(*box);
    }
    fraQuestionsMessages = frame(p, QStringLiteral("fraQuestionsMessages"));
    chkMessagesExport = named(new QCheckBox(fraQuestionsMessages), QStringLiteral("chkMessagesExport"));
    chkMessagesImport = named(new QCheckBox(fraQuestionsMessages), QStringLiteral("chkMessagesImport"));
    auto* messages = new QVBoxLayout(fraQuestionsMessages);
    messages->addWidget(chkMessagesExport);
    messages->addWidget(chkMessagesImport);
    layout->addWidget(fraQuestionsQuerys);
    layout->addWidget(fraQuestionsMessages);
    layout->addStretch();
    return p;
}

QWidget* frmOptionen::BuildPageMainWindow() {
    QWidget* p = page(this, 7);
    auto* layout = static_cast<QVBoxLayout*>(p->layout());
    fraInterfaceRecent = frame(p, QStringLiteral("fraInterfaceRecent"));
    chkInterfaceRecent = named(new QCheckBox(fraInterfaceRecent), QStringLiteral("chkInterfaceRecent"));
    lblBezInterfaceRecentCount = named(new QLabel(fraInterfaceRecent), QStringLiteral("lblBezInterfaceRecentCount"));
    txtInterfaceRecentCount = named(new QLineEdit(fraInterfaceRecent), QStringLiteral("txtInterfaceRecentCount"));
    // One digit, so at most 9 recent entries can be typed.
    setNumberBoxWidth(txtInterfaceRecentCount, 1);
    auto* recent = new QGridLayout(fraInterfaceRecent);
    recent->addWidget(chkInterfaceRecent, 0, 0, 1, 3);
    recent->addWidget(lblBezInterfaceRecentCount, 1, 0);
    recent->addWidget(txtInterfaceRecentCount, 1, 1);
    recent->setColumnStretch(2, 1);

    fraHauptfensterMisc = frame(p, QStringLiteral("fraHauptfensterMisc"));
    chkHauptfensterMiscSingleClick =
        named(new QCheckBox(fraHauptfensterMisc), QStringLiteral("chkHauptfensterMiscSingleClick"));
    lblBezHauptfensterMiscSaveAsCaption =
        named(new QLabel(fraHauptfensterMisc), QStringLiteral("lblBezHauptfensterMiscSaveAsCaption"));
    txtHauptfensterMiscSaveAsCaption =
        named(new QLineEdit(fraHauptfensterMisc), QStringLiteral("txtHauptfensterMiscSaveAsCaption"));
    auto* misc = new QVBoxLayout(fraHauptfensterMisc);
    misc->addWidget(chkHauptfensterMiscSingleClick);
    misc->addSpacing(6);
    misc->addWidget(lblBezHauptfensterMiscSaveAsCaption);
    misc->addWidget(txtHauptfensterMiscSaveAsCaption);

    layout->addWidget(fraInterfaceRecent);
    layout->addWidget(fraHauptfensterMisc);
    layout->addStretch();
    return p;
}

QWidget* frmOptionen::BuildPageMail() {
    QWidget* p = page(this, 8);
    auto* layout = static_cast<QVBoxLayout*>(p->layout());
    fraMailAuthentication = frame(p, QStringLiteral("fraMailAuthentication"));
    chkMailSMTPAuth = named(new QCheckBox(fraMailAuthentication), QStringLiteral("chkMailSMTPAuth"));
    lblBezMailSMTPAuthUsername = named(new QLabel(fraMailAuthentication), QStringLiteral("lblBezMailSMTPAuthUsername"));
    txtMailSMTPAuthUsername = named(new QLineEdit(fraMailAuthentication), QStringLiteral("txtMailSMTPAuthUsername"));
    lblBezMailSMTPAuthPassword = named(new QLabel(fraMailAuthentication), QStringLiteral("lblBezMailSMTPAuthPassword"));
    txtMailSMTPAuthPassword = named(new QLineEdit(fraMailAuthentication), QStringLiteral("txtMailSMTPAuthPassword"));
    txtMailSMTPAuthPassword->setEchoMode(QLineEdit::Password);
    txtMailSMTPAuthPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    auto* auth = new QGridLayout(fraMailAuthentication);
    auth->addWidget(chkMailSMTPAuth, 0, 0, 1, 2);
    auth->addWidget(lblBezMailSMTPAuthUsername, 1, 0);
    auth->addWidget(txtMailSMTPAuthUsername, 1, 1);
    auth->addWidget(lblBezMailSMTPAuthPassword, 2, 0);
    auth->addWidget(txtMailSMTPAuthPassword, 2, 1);
    lblMailSMTPAuthPasswordPlace =
        named(new QLabel(fraMailAuthentication), QStringLiteral("lblMailSMTPAuthPasswordPlace"));
    lblMailSMTPAuthPasswordPlace->setWordWrap(true);
    auth->addWidget(lblMailSMTPAuthPasswordPlace, 3, 1);
    auth->setColumnStretch(1, 1);

    fraMailRecentList = frame(p, QStringLiteral("fraMailRecentList"));
    chkMailRecentList = named(new QCheckBox(fraMailRecentList), QStringLiteral("chkMailRecentList"));
    lblBezMailRecentListCount = named(new QLabel(fraMailRecentList), QStringLiteral("lblBezMailRecentListCount"));
    txtMailRecentListCount = named(new QLineEdit(fraMailRecentList), QStringLiteral("txtMailRecentListCount"));
    setNumberBoxWidth(txtMailRecentListCount, 2);
    auto* recent = new QGridLayout(fraMailRecentList);
    recent->addWidget(chkMailRecentList, 0, 0, 1, 3);
    recent->addWidget(lblBezMailRecentListCount, 1, 0);
    recent->addWidget(txtMailRecentListCount, 1, 1);
    recent->setColumnStretch(2, 1);

    fraMailConnections = frame(p, QStringLiteral("fraMailConnections"));
    lblBezMailCAFile = named(new QLabel(fraMailConnections), QStringLiteral("lblBezMailCAFile"));
    txtMailCAFile = named(new QLineEdit(fraMailConnections), QStringLiteral("txtMailCAFile"));
    cmdMailCAFile = ellipsisButton(fraMailConnections, QStringLiteral("cmdMailCAFile"));
    chkMailFTPAllowUnencrypted = named(new QCheckBox(fraMailConnections), QStringLiteral("chkMailFTPAllowUnencrypted"));
    lblBezMailFTPMaxDownloadMB = named(new QLabel(fraMailConnections), QStringLiteral("lblBezMailFTPMaxDownloadMB"));
    spnMailFTPMaxDownloadMB = named(new QSpinBox(fraMailConnections), QStringLiteral("spnMailFTPMaxDownloadMB"));
    // The spin box cannot go below 1 or above the settings' limit. LoadValues caps the stored
    // value against the same limit.
    spnMailFTPMaxDownloadMB->setRange(1, int(clsSettings::kFTPMaxDownloadMBLimit));
    // The buddies let the labels' mnemonics move focus to their fields.
    lblBezMailCAFile->setBuddy(txtMailCAFile);
    lblBezMailFTPMaxDownloadMB->setBuddy(spnMailFTPMaxDownloadMB);
    auto* connections = new QGridLayout(fraMailConnections);
    connections->addWidget(lblBezMailCAFile, 0, 0);
    connections->addWidget(txtMailCAFile, 0, 1, 1, 2);
    connections->addWidget(cmdMailCAFile, 0, 3);
    connections->addWidget(chkMailFTPAllowUnencrypted, 1, 0, 1, 4);
    connections->addWidget(lblBezMailFTPMaxDownloadMB, 2, 0, 1, 2);
    connections->addWidget(spnMailFTPMaxDownloadMB, 2, 2);
    connections->setColumnStretch(1, 1);

    layout->addWidget(fraMailAuthentication);
    layout->addWidget(fraMailRecentList);
    layout->addWidget(fraMailConnections);
    layout->addStretch();
    return p;
}

void frmOptionen::InitLanguage() {
    setWindowTitle(T("Caption"));

    fraAllgemeinVerschiedenes->setTitle(T("Misc"));
    chkAllgemeinShowInTray->setText(T("ShowInTray"));
    chkAllgemeinCloseToTray->setText(QStringLiteral("Beim Schliessen in die Tray"));
    lblAllgemeinNoTray->setText(QStringLiteral(
        "Dieser Desktop hat keinen Infobereich (Tray): das Fenster wird beim Schliessen nur minimiert."));
    chkAllgemeinUseTrash->setText(T("UseTrash"));
    fraAllgemeinStart->setTitle(T("Startup"));
    chkAllgemeinAutostart->setText(T("StartWithWindows"));
    chkAllgemeinNurEinmalStarten->setText(QStringLiteral("Linkhort nur einmal starten"));
    chkAllgemeinReopenDB->setText(T("ReopenDB"));
    fraAllgemeinAutoUpdate->setTitle(QStringLiteral(" Automatische Updates "));
    chkAllgemeinAutoUpdate->setText(QStringLiteral("Automatisch auf Update prüfen"));
    lblBezAllgemeinAutoUpdate1->setText(QStringLiteral("Alle"));
    lblBezAllgemeinAutoUpdate2->setText(QStringLiteral("Tage prüfen"));
    cmdAllgmeinAutoUpdateCheckNow->setText(QStringLiteral("&Jetzt prüfen"));
    fraAllgemeinPfade->setTitle(QStringLiteral(" Pfade "));
    lblBezAllgemeinPfadeStandard->setText(QStringLiteral("Standard-Pfad:"));

    fraBrowserStarteURLMit->setTitle(T("NormallyOpenWith"));
    optBrowserStarteMitStandardbrowser->setText(M("BrowserStandard"));
    fraBrowserURLÖffnen->setTitle(T("OpenURL"));
    chkBrowserUseNewWindow->setText(T("NewWindow"));
    chkBrowserMaximizeBrowser->setText(T("MaximizeBrowser"));
    fraBrowserInstallierte->setTitle(T("InstalledBrowsers"));

    chkAddBookmarksGlobalKeys->setText(T("ActivateShortcuts"));
    fraAddBookmarksGlobalKeys->setTitle(T("GlobalShortcuts"));
    lblBezAddBookmarksGlobalKeysAktion->setText(T("Action"));
    chkAddBookmarksGlobalKeysAktiv->setText(T("Activated"));
    lblBezAddBookmarksGlobalKeysShortcut->setText(T("Shortcut"));
    txtAddBookmarksGlobalKeysShortcut->setPlaceholderText(T("PressShortcut"));
    lblAddBookmarksGlobalKeysWayland->setText(
        QStringLiteral("Globale Shortcuts stehen auf diesem Desktop nicht zur Verfügung. Die Einstellungen werden "
                       "gespeichert und gelten, sobald Linkhort auf einem Desktop läuft, der sie erlaubt (X11)."));
    // Cleared first so a repeated call does not duplicate the items. Each item's data is the
    // definition name that ChosenShortcut looks up.
    cboAddBookmarksGlobalKeysAktion->clear();
    for (const ShortcutAction& a : kShortcutActions)
        cboAddBookmarksGlobalKeysAktion->addItem(T(a.textKey), QLatin1String(a.definition));
    chkAddBookmarksWarchClipb->setText(T("WatchClipboard"));
    chkAddBookmarksFetchTitle->setText(QStringLiteral("Titel holen"));
    chkAddBookmarksFetchTitle->setToolTip(
        QStringLiteral("Eingefügte Adressen erhalten den Titel ihrer Seite, im Hintergrund aus dem Netz geholt."));

    // The position in this list is the number stored as a sort key, because SortKeyChanged stores
    // the current index. Inserting or reordering items changes what the stored keys mean.
    const QStringList sortItems = {T("Nothing"),
                                   M("TitleNA"),
                                   M("URLNA"),
                                   M("RatingNA"),
                                   M("HTTPCode"),
                                   T("Folder"),
                                   M("LastVisited"),
                                   M("Created"),
                                   M("Edited"),
                                   M("LastCheck"),
                                   QStringLiteral("Zuletzt geändert")};
    for (int level = 0; level < 3; ++level) {
        // The level number, 1 to 3, is passed into the title text.
        fraSortBaumstruktKey.at(level)->setTitle(GetLanguageText(QStringLiteral("SortBy"), kSection, level + 1));
        cboSortBaumstruktKey.at(level)->clear();
        cboSortBaumstruktKey.at(level)->addItems(sortItems);
        // Reset to Nothing until LoadValues selects the stored key.
        cboSortBaumstruktKey.at(level)->setCurrentIndex(0);
        optSortBaumstruktKeyAsc.at(level)->setText(T("Ascending"));
        optSortBaumstruktKeyDesc.at(level)->setText(T("Descending"));
    }

    fraInterfaceDocking->setTitle(QStringLiteral(" Angedocktes Fenster "));
    lblInterfaceDockingNoEdge->setText(
        QStringLiteral("Dieser Desktop lässt kein Fenster einen Bildschirmrand reservieren: das angedockte Fenster "
                       "liegt als Werkzeugfenster am Rand, andere Fenster werden nicht verkleinert."));
    chkInterfaceDockingAlwaysOnTop->setText(QStringLiteral("Immer zuoberst"));
    chkInterfaceDockingAutohide->setText(QStringLiteral("Automatisch verstecken"));
    chkInterfaceDockingSingleClick->setText(QStringLiteral("Links mit einfachem Klick öffnen"));

    fraInterfaceVIsitedLinks->setTitle(T("HiglightRecentlyVisited"));
    // The frame title comes padded with blanks, and the same text is trimmed for the check box.
    chkInterfaceVisitedHiglight->setText(T("HiglightRecentlyVisited").trimmed());
    lblBezInterfaceDays->setText(T("HowManyDays"));
    lblBezInterfaceColor->setText(T("Color"));
    lblInterfaceColorSample->setText(T("SampleLink"));
    fraTreeviewColorLinks->setTitle(QStringLiteral(" Links anhand Bewertung hervorheben "));
    // The order matches the rating index the settings use for rating highlights.
    const char* const ratings[] = {"(nicht bewertet)", "Schlecht", "Mittelmässig", "Gut", "Sehr gut"};
    for (int i = 0; i < 5; ++i)
        chkTreeviewColorLinks.at(i)->setText(QString::fromUtf8(ratings[i]));

    fraQuestionsQuerys->setTitle(T("SecQuestions"));
    chkQuestionsAskBeforeDeleting->setText(T("AskDelete"));
    chkQuestionsAskWhenDeletingSubitems->setText(T("AskDeleteWithSubitems"));
    chkQuestionsAskWhenEmptyRecycleBinOrFolder->setText(T("AskEmtpyFolderOrTrash"));
    chkQuestionsAskWhenChanged->setText(T("AskSaveEntry"));
    chkQuestionsAskObZusammenführen->setText(T("AskMerging"));
    chkQuestionsAskBeforeSync->setText(QStringLiteral("Vor dem Synchronisieren"));
    fraQuestionsMessages->setTitle(QStringLiteral(" Meldungen "));
    chkMessagesExport->setText(QStringLiteral("Nach dem Export"));
    chkMessagesImport->setText(QStringLiteral("Nach dem Import"));

    fraInterfaceRecent->setTitle(QStringLiteral(" Liste der zuletzt geöffneten Dateien "));
    chkInterfaceRecent->setText(QStringLiteral("Menü mit vorher geöffneten Einträgen anzeigen"));
    lblBezInterfaceRecentCount->setText(QStringLiteral("Wie viele Einträge:"));
    fraHauptfensterMisc->setTitle(QStringLiteral(" Sonstiges "));
    chkHauptfensterMiscSingleClick->setText(QStringLiteral("Links mit einfachem Klick öffnen"));
    lblBezHauptfensterMiscSaveAsCaption->setText(QStringLiteral("Bezeichnung des Menüpunktes \"Speichern unter\":"));

    fraMailAuthentication->setTitle(QStringLiteral(" SMTP-Anmeldung "));
    chkMailSMTPAuth->setText(QStringLiteral("SMTP-Anmeldung verwenden"));
    lblBezMailSMTPAuthUsername->setText(QStringLiteral("Benutzername:"));
    lblBezMailSMTPAuthPassword->setText(QStringLiteral("Kennwort:"));
    fraMailRecentList->setTitle(QStringLiteral(" Liste der zuletzt verwendeten Adressen "));
    chkMailRecentList->setText(QStringLiteral("Zuletzt verwendete Adressen speichern"));
    lblBezMailRecentListCount->setText(QStringLiteral("Wie viele Einträge?"));
    fraMailConnections->setTitle(T("Connections"));
    lblBezMailCAFile->setText(T("CAFile"));
    chkMailFTPAllowUnencrypted->setText(T("FTPAllowUnencrypted"));
    lblBezMailFTPMaxDownloadMB->setText(T("FTPMaxDownloadMB"));

    cmdOK->setText(M("ButtonOK"));
    cmdAbbrechen->setText(M("ButtonCancel"));
    // Runs last because it overwrites the slot texts set above for the radio buttons, labels and
    // combo items.
    ShowBrowserSlotNames();
}

// The slots are named by the programs in their boxes, so a name follows the box as it is edited.
void frmOptionen::ShowBrowserSlotNames() {
    // For each slot: the path box, its radio button, its label and the shortcut definition it
    // belongs to.
    const std::tuple<QLineEdit*, QRadioButton*, QLabel*, const char*> slots[] = {
        {txtBrowserInstallierteInternetExplorer, optBrowserStarteMitInternetExplorer,
         lblBezBrowserInstallierteInternetExplorer, "URLvIE"},
        {txtBrowserInstallierteNetscape, optBrowserStarteMitNetscape, lblBezBrowserInstallierteNetscape, "URLvNS"},
        {txtBrowserInstallierteOpera, optBrowserStarteMitOpera, lblBezBrowserInstallierteOpera, "URLvOP"}};
    int slot = 0;
    for (const auto& [box, option, label, definition] : slots) {
        // Slots are numbered from 1 in this order. The name is worked out from the slot number and
        // the box's current text.
        const QString name = BrowserSlotName(++slot, box->text());
        option->setText(name);
        label->setText(name);
        // A definition not in the combo gives -1, and the combo is then left unchanged.
        const int action = cboAddBookmarksGlobalKeysAktion->findData(QLatin1String(definition));
        // The combo index equals the position in kShortcutActions, so the text key is taken from
        // there and the slot name goes in as the argument.
        if (action >= 0)
            cboAddBookmarksGlobalKeysAktion->setItemText(
                action, GetLanguageText(QLatin1String(kShortcutActions[action].textKey), kSection, name));
    }
}

// ---------------------------------------------------------------------------------------------
// Behaviour

void frmOptionen::ConnectControls() {
    // Choosing a category shows its page. A null item is ignored.
    connect(lstCategories, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            ShowCategory(item->data(0, Qt::UserRole).toString());
    });
    // Ctrl+Tab and Ctrl+Shift+Tab step through the categories. Backtab is bound as well, because
    // with Shift held some platforms report Tab as Backtab.
    auto* next = new QShortcut(this);
    next->setKey(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    connect(next, &QShortcut::activated, this, [this] { StepCategory(1); });
    auto* previous = new QShortcut(this);
    previous->setKeys(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    connect(previous, &QShortcut::activated, this, [this] { StepCategory(-1); });

    // Check boxes store as they are clicked; those with an enable rule apply it at once.
    const std::pair<QCheckBox*, void (clsSettings::*)(bool)> checks[] = {
        {chkAllgemeinShowInTray, &clsSettings::setBlnShowInTray},
        {chkAllgemeinCloseToTray, &clsSettings::setBlnCloseToTray},
        {chkAllgemeinUseTrash, &clsSettings::setBlnUseTrash},
        {chkAllgemeinAutostart, &clsSettings::setBlnAutostart},
        {chkAllgemeinNurEinmalStarten, &clsSettings::setBlnOneInstanceOnly},
        {chkAllgemeinReopenDB, &clsSettings::setBlnReopenDB},
        {chkAllgemeinAutoUpdate, &clsSettings::setBlnAutoUpdate},
        {chkBrowserUseNewWindow, &clsSettings::setBlnUseNewWindow},
        {chkBrowserMaximizeBrowser, &clsSettings::setBlnMaximizeBrowser},
        {chkAddBookmarksGlobalKeys, &clsSettings::setBlnUseGlobalShortctuts},
        {chkAddBookmarksWarchClipb, &clsSettings::setBlnWatchClipboard},
        {chkAddBookmarksFetchTitle, &clsSettings::setBlnFetchTitle},
        {chkInterfaceDockingAlwaysOnTop, &clsSettings::setBlnDockingAlwaysOnTop},
        {chkInterfaceDockingAutohide, &clsSettings::setBlnDockingAutohide},
        {chkInterfaceDockingSingleClick, &clsSettings::setBlnDockingSingleClick},
        {chkInterfaceVisitedHiglight, &clsSettings::setBlnHiglightVisited},
        {chkQuestionsAskBeforeDeleting, &clsSettings::setBlnAskBeforeDeleting},
        {chkQuestionsAskWhenDeletingSubitems, &clsSettings::setBlnAskWhenDeletingSubitems},
        {chkQuestionsAskWhenEmptyRecycleBinOrFolder, &clsSettings::setBlnAskWhenEmptyFolder},
        {chkQuestionsAskWhenChanged, &clsSettings::setBlnAskWhenChanged},
        {chkQuestionsAskObZusammenführen, &clsSettings::setBlnAskObZusammenführen},
        {chkQuestionsAskBeforeSync, &clsSettings::setBlnAskBeforeSync},
        {chkMessagesExport, &clsSettings::setBlnMessageAfterExport},
        {chkMessagesImport, &clsSettings::setBlnMessageAfterImport},
        {chkInterfaceRecent, &clsSettings::setBlnShowRecentMenu},
        {chkHauptfensterMiscSingleClick, &clsSettings::setBlnMainSingleClick},
        {chkMailSMTPAuth, &clsSettings::setBlnMailsSMTPAuth},
        {chkMailRecentList, &clsSettings::setBlnMailsShowRecentMenu},
        {chkMailFTPAllowUnencrypted, &clsSettings::setBlnFTPAllowUnencrypted}};
    // toggled fires only on a real change, so setting a box to the state it already has writes
    // nothing. ApplyEnableRules runs after every store, so dependent controls follow at once.
    for (const auto& [box, setter] : checks) {
        // The setter is copied into the capture because structured bindings cannot be captured
        // before C++20.
        connect(box, &QCheckBox::toggled, this, [this, setter = setter](bool v) {
            (cSettings->*setter)(v);
            ApplyEnableRules();
        });
    }

    // With autoDefault off, focus on this button does not take the default role, so Enter still
    // presses OK.
    cmdAllgmeinAutoUpdateCheckNow->setAutoDefault(false);
    // The check itself is left to whatever is connected to UpdateCheckRequested.
    connect(cmdAllgmeinAutoUpdateCheckNow, &QPushButton::clicked, this, &frmOptionen::UpdateCheckRequested);
    // Each number box stores its value and then shows what the store kept (see NumberBoxChanged).
    connect(txtAllgemeinAutoUpdate, &QLineEdit::textChanged, this, [this] {
        NumberBoxChanged(
            txtAllgemeinAutoUpdate, [](int v) { cSettings->setIntAutoUpdate(v); },
            [] { return cSettings->intAutoUpdate(); });
    });
    connect(txtAllgemeinPfadeStandard, &QLineEdit::textChanged, this,
            [](const QString& text) { cSettings->setStrPathStandard(text); });
    // A cancelled folder dialog returns an empty string and leaves the box unchanged. A chosen
    // folder passes through AddBackslash and is then stored by the box's own text handler.
    connect(cmdAllgemeinPfadeStandard, &QPushButton::clicked, this, [this] {
        const QString folder = PickFolder(QStringLiteral("Wählen Sie einen Pfad:"), txtAllgemeinPfadeStandard->text());
        if (!folder.isEmpty())
            txtAllgemeinPfadeStandard->setText(AddBackslash(folder));
    });

    // Each radio button stores its own flag. Switching from one to another emits toggled for both,
    // so the flag switched off is cleared as well.
    const std::pair<QRadioButton*, void (clsSettings::*)(bool)> options[] = {
        {optBrowserStarteMitStandardbrowser, &clsSettings::setBlnStarteMitStandardbrowser},
        {optBrowserStarteMitInternetExplorer, &clsSettings::setBlnStarteMitInternetExplorer},
        {optBrowserStarteMitNetscape, &clsSettings::setBlnStarteMitNetscape},
        {optBrowserStarteMitOpera, &clsSettings::setBlnStarteMitOpera}};
    for (const auto& [option, setter] : options) {
        connect(option, &QRadioButton::toggled, this, [this, setter = setter](bool v) {
            (cSettings->*setter)(v);
            // The new-window option is offered only while a specific program is chosen.
            UpdateNewWindowEnabled();
        });
    }
    const std::tuple<QLineEdit*, QRadioButton*, QPushButton*, void (clsSettings::*)(const QString&), const char*>
        programs[] = {{txtBrowserInstallierteInternetExplorer, optBrowserStarteMitInternetExplorer,
                       cmdBrowserInstallierteInternetExplorer, &clsSettings::setStrInstallierteInternetExplorer,
                       "FilterIEEXE"},
                      {txtBrowserInstallierteNetscape, optBrowserStarteMitNetscape, cmdBrowserInstallierteNetscape,
                       &clsSettings::setStrInstallierteNetscape, "FilterNetscapeEXE"},
                      {txtBrowserInstallierteOpera, optBrowserStarteMitOpera, cmdBrowserInstallierteOpera,
                       &clsSettings::setStrInstallierteOpera, "FilterOperaEXE"}};
    // Editing a path stores it and checks again whether the file exists. That enables or disables
    // its radio button and renames the slot.
    for (const auto& [box, option, button, setter, filter] : programs) {
        connect(box, &QLineEdit::textChanged, this,
                [this, box = box, option = option, setter = setter](const QString& t) {
                    (cSettings->*setter)(t);
                    BrowserPathChanged(box, option);
                });
        // The filter key selects the language text holding that program's file filter.
        connect(button, &QPushButton::clicked, this,
                [this, box = box, filter = filter] { BrowseBrowserProgram(box, QLatin1String(filter)); });
    }

    // Changing the action shows its stored combination and its active flag.
    connect(cboAddBookmarksGlobalKeysAktion, &QComboBox::currentIndexChanged, this, &frmOptionen::ShowChosenShortcut);
    // Writes straight into the definition object in the shortcut collection. Nothing is written
    // when no action is chosen.
    connect(chkAddBookmarksGlobalKeysAktiv, &QCheckBox::toggled, this, [this](bool v) {
        if (clsSettingsShortcut* s = ChosenShortcut())
            s->blnActive = v;
    });

    // Each level's handlers capture the level number, so one set of methods serves all three.
    for (int level = 0; level < 3; ++level) {
        connect(cboSortBaumstruktKey.at(level), &QComboBox::currentIndexChanged, this,
                [this, level] { SortKeyChanged(level); });
        // Only the ascending button is watched. It toggles whenever the pair changes, so one
        // handler covers both directions.
        connect(optSortBaumstruktKeyAsc.at(level), &QRadioButton::toggled, this,
                [this, level] { SortDirectionChanged(level); });
    }

    connect(txtInterfaceDays, &QLineEdit::textChanged, this, [this] {
        NumberBoxChanged(
            txtInterfaceDays, [](int v) { cSettings->setIntHiglightDays(v); },
            [] { return cSettings->intHiglightDays(); });
    });
    connect(cmdInterfaceColor, &QPushButton::clicked, this, &frmOptionen::PickHighlightColor);
    // Checking a rating box may open the colour picker (see RatingBoxToggled).
    for (int i = 0; i < 5; ++i)
        connect(chkTreeviewColorLinks.at(i), &QCheckBox::toggled, this, [this, i](bool v) { RatingBoxToggled(i, v); });

    connect(txtInterfaceRecentCount, &QLineEdit::textChanged, this, [this] {
        NumberBoxChanged(
            txtInterfaceRecentCount, [](int v) { cSettings->setIntRecentEntries(v); },
            [] { return cSettings->intRecentEntries(); });
    });
    connect(txtHauptfensterMiscSaveAsCaption, &QLineEdit::textChanged, this, &frmOptionen::SaveAsCaptionChanged);

    connect(txtMailSMTPAuthUsername, &QLineEdit::textChanged, this,
            [](const QString& t) { cSettings->setStrMailsSMTPAuthUsername(t); });
    connect(txtMailSMTPAuthPassword, &QLineEdit::textChanged, this,
            [](const QString& t) { cSettings->setStrMailsSMTPAuthPassword(t); });
    connect(txtMailRecentListCount, &QLineEdit::textChanged, this, [this] {
        NumberBoxChanged(
            txtMailRecentListCount, [](int v) { cSettings->setIntMailRecentEntries(v); },
            [] { return cSettings->intMailRecentEntries(); });
    });
    connect(txtMailCAFile, &QLineEdit::textChanged, this, [](const QString& t) { cSettings->setStrCAFile(t); });
    cmdMailCAFile->setAutoDefault(false);
    connect(cmdMailCAFile, &QPushButton::clicked, this, [this] {
        // The picker starts where the current file is, or at the standard path when the box is
        // empty.
        QString start = txtMailCAFile->text();
        if (start.isEmpty())
            start = cSettings->strPathStandard();
        // The PEM filter text comes from the default language section.
        const QString file =
            PickFile(QtFilters(GetLanguageText(QStringLiteral("FilterPEM"))).join(QStringLiteral(";;")), start);
        if (!file.isEmpty())
            txtMailCAFile->setText(file);
    });
    // The spin box's range already keeps the value between 1 and the limit.
    connect(spnMailFTPMaxDownloadMB, &QSpinBox::valueChanged, this,
            [](int v) { cSettings->setLngFTPMaxDownloadMB(v); });

    connect(cmdOK, &QPushButton::clicked, this, &frmOptionen::cmdOK_Click);
    // Cancel goes through the overridden reject, which reloads the settings.
    connect(cmdAbbrechen, &QPushButton::clicked, this, &frmOptionen::reject);
}

void frmOptionen::LoadValues() {
    // Each setChecked and setText below fires the handler wired in ConnectControls, which writes
    // the value back into the same setting. For the number boxes and the caption, that round trip
    // also normalises what is shown.
    clsSettings* s = cSettings;
    chkAllgemeinShowInTray->setChecked(s->blnShowInTray());
    chkAllgemeinCloseToTray->setChecked(s->blnCloseToTray());
    chkAllgemeinUseTrash->setChecked(s->blnUseTrash());
    chkAllgemeinAutostart->setChecked(s->blnAutostart());
    chkAllgemeinNurEinmalStarten->setChecked(s->blnOneInstanceOnly());
    chkAllgemeinReopenDB->setChecked(s->blnReopenDB());
    chkAllgemeinAutoUpdate->setChecked(s->blnAutoUpdate());
    txtAllgemeinAutoUpdate->setText(QString::number(s->intAutoUpdate()));
    txtAllgemeinPfadeStandard->setText(s->strPathStandard());

    // Each set flag checks its radio button. If more than one flag is set, the last one wins,
    // because the buttons exclude each other and their handlers rewrite the flags.
    if (s->blnStarteMitStandardbrowser())
        optBrowserStarteMitStandardbrowser->setChecked(true);
    if (s->blnStarteMitInternetExplorer())
        optBrowserStarteMitInternetExplorer->setChecked(true);
    if (s->blnStarteMitNetscape())
        optBrowserStarteMitNetscape->setChecked(true);
    if (s->blnStarteMitOpera())
        optBrowserStarteMitOpera->setChecked(true);
    chkBrowserUseNewWindow->setChecked(s->blnUseNewWindow());
    chkBrowserMaximizeBrowser->setChecked(s->blnMaximizeBrowser());
    // Set and checked explicitly: an empty path does not change the empty box.
    txtBrowserInstallierteInternetExplorer->setText(s->strInstallierteInternetExplorer());
    BrowserPathChanged(txtBrowserInstallierteInternetExplorer, optBrowserStarteMitInternetExplorer);
    txtBrowserInstallierteNetscape->setText(s->strInstallierteNetscape());
    BrowserPathChanged(txtBrowserInstallierteNetscape, optBrowserStarteMitNetscape);
    txtBrowserInstallierteOpera->setText(s->strInstallierteOpera());
    BrowserPathChanged(txtBrowserInstallierteOpera, optBrowserStarteMitOpera);
    // Called directly for the case where no radio button got checked and so no handler ran.
    UpdateNewWindowEnabled();

    chkAddBookmarksGlobalKeys->setChecked(s->blnUseGlobalShortctuts());
    // InitLanguage's first addItem already made index 0 current before the handlers were
    // connected. Setting it again emits nothing, so the shortcut is shown by a direct call.
    cboAddBookmarksGlobalKeysAktion->setCurrentIndex(0);
    ShowChosenShortcut();
    chkAddBookmarksWarchClipb->setChecked(s->blnWatchClipboard());
    chkAddBookmarksFetchTitle->setChecked(s->blnFetchTitle());

    for (int level = 0; level < 3; ++level) {
        // The direction is set before the key because the key's handler also stores this level's
        // direction and must find the loaded one. A stored key outside the combo is clamped: with
        // 11 entries, 15 becomes 10 and a negative key becomes 0.
        const bool asc = s->blnSortAsc(level);
        const int key = std::clamp(s->intSortKey(level), 0, cboSortBaumstruktKey.at(level)->count() - 1);
        (asc ? optSortBaumstruktKeyAsc : optSortBaumstruktKeyDesc).at(level)->setChecked(true);
        // The dialog is not visible yet, so SortKeyChanged stores the key without pulling levels
        // up.
        cboSortBaumstruktKey.at(level)->setCurrentIndex(key);
    }

    chkInterfaceDockingAlwaysOnTop->setChecked(s->blnDockingAlwaysOnTop());
    chkInterfaceDockingAutohide->setChecked(s->blnDockingAutohide());
    chkInterfaceDockingSingleClick->setChecked(s->blnDockingSingleClick());

    chkInterfaceVisitedHiglight->setChecked(s->blnHiglightVisited());
    txtInterfaceDays->setText(QString::number(s->intHiglightDays()));
    ShowHighlightColor();
    for (int i = 0; i < 5; ++i) {
        chkTreeviewColorLinks.at(i)->setChecked(s->blnHiglightOnRating(i));
        // The background shows the stored colour whether or not the box is checked.
        ShowRatingColor(i);
    }

    chkQuestionsAskBeforeDeleting->setChecked(s->blnAskBeforeDeleting());
    chkQuestionsAskWhenDeletingSubitems->setChecked(s->blnAskWhenDeletingSubitems());
    chkQuestionsAskWhenEmptyRecycleBinOrFolder->setChecked(s->blnAskWhenEmptyFolder());
    chkQuestionsAskWhenChanged->setChecked(s->blnAskWhenChanged());
    chkQuestionsAskObZusammenführen->setChecked(s->blnAskObZusammenführen());
    chkQuestionsAskBeforeSync->setChecked(s->blnAskBeforeSync());
    chkMessagesExport->setChecked(s->blnMessageAfterExport());
    chkMessagesImport->setChecked(s->blnMessageAfterImport());

    chkInterfaceRecent->setChecked(s->blnShowRecentMenu());
    txtInterfaceRecentCount->setText(QString::number(s->intRecentEntries()));
    chkHauptfensterMiscSingleClick->setChecked(s->blnMainSingleClick());
    txtHauptfensterMiscSaveAsCaption->setText(s->strSaveAsCaption());

    chkMailSMTPAuth->setChecked(s->blnMailsSMTPAuth());
    txtMailSMTPAuthUsername->setText(s->strMailsSMTPAuthUsername());
    txtMailSMTPAuthPassword->setText(s->strMailsSMTPAuthPassword());
    // The place text depends on where the password is kept, not on what the boxes contain.
    ShowMailPasswordPlace();
    chkMailRecentList->setChecked(s->blnMailsShowRecentMenu());
    txtMailRecentListCount->setText(QString::number(s->intMailRecentEntries()));
    txtMailCAFile->setText(s->strCAFile());
    chkMailFTPAllowUnencrypted->setChecked(s->blnFTPAllowUnencrypted());
    // The stored value is capped at the limit before the int conversion. The spin box raises
    // anything below 1 to 1.
    spnMailFTPMaxDownloadMB->setValue(int(std::min(s->lngFTPMaxDownloadMB(), clsSettings::kFTPMaxDownloadMBLimit)));

    // Run once more for the boxes whose setChecked changed nothing and so ran no handler.
    ApplyEnableRules();
    // The dialog always opens on the first category. ShowCategory is called directly as well, in
    // case the first item was already current and no change signal came.
    lstCategories->setCurrentItem(lstCategories->topLevelItem(0));
    ShowCategory(QStringLiteral("misc"));
}

void frmOptionen::ShowMailPasswordPlace() {
    // The path is shown with the platform's separators.
    const QString file = QDir::toNativeSeparators(SettingsFilePath());
    switch (clsMailPassword::WhereKept()) {
    case clsMailPassword::Place::Keyring:
        lblMailSMTPAuthPasswordPlace->setText(
            QStringLiteral("Das Kennwort wird im Schlüsselbund der Arbeitsumgebung gespeichert."));
        break;
    case clsMailPassword::Place::SettingsFile:
        lblMailSMTPAuthPasswordPlace->setText(
            QStringLiteral("Das Kennwort steht noch leicht verschlüsselt in der Einstellungsdatei %1; beim nächsten "
                           "Start kommt es in den Schlüsselbund.")
                .arg(file));
        break;
    case clsMailPassword::Place::SettingsFileNoKeyring:
        lblMailSMTPAuthPasswordPlace->setText(
            QStringLiteral("Kein Schlüsselbund erreichbar: Das Kennwort steht leicht verschlüsselt in der "
                           "Einstellungsdatei %1, die nur Sie lesen können.")
                .arg(file));
        break;
    }
}

// Every enabled state is derived from the controls, never from the settings, so this can run after
// any change and in any order.
void frmOptionen::ApplyEnableRules() {
    chkAllgemeinCloseToTray->setEnabled(chkAllgemeinShowInTray->isChecked());
    const bool update = chkAllgemeinAutoUpdate->isChecked();
    lblBezAllgemeinAutoUpdate1->setEnabled(update);
    txtAllgemeinAutoUpdate->setEnabled(update);
    lblBezAllgemeinAutoUpdate2->setEnabled(update);

    // The whole frame follows the master check box, and its children are disabled with it.
    fraAddBookmarksGlobalKeys->setEnabled(chkAddBookmarksGlobalKeys->isChecked());

    // A level is usable only when the level above it has a key beyond index 0 (Nothing): the
    // second level follows the first, and the third follows the second.
    for (int level = 0; level < 2; ++level)
        fraSortBaumstruktKey.at(level + 1)->setEnabled(cboSortBaumstruktKey.at(level)->currentIndex() > 0);

    const bool visited = chkInterfaceVisitedHiglight->isChecked();
    // Disabling the colour sample also stops eventFilter from opening the picker when the sample
    // is clicked.
    for (QWidget* w : std::initializer_list<QWidget*>{lblBezInterfaceDays, txtInterfaceDays, lblBezInterfaceColor,
                                                      lblInterfaceColorSample, cmdInterfaceColor})
        w->setEnabled(visited);

    const bool recent = chkInterfaceRecent->isChecked();
    lblBezInterfaceRecentCount->setEnabled(recent);
    txtInterfaceRecentCount->setEnabled(recent);

    const bool auth = chkMailSMTPAuth->isChecked();
    // The password place note greys out with the fields it describes.
    for (QWidget* w : std::initializer_list<QWidget*>{lblBezMailSMTPAuthUsername, txtMailSMTPAuthUsername,
                                                      lblBezMailSMTPAuthPassword, txtMailSMTPAuthPassword,
                                                      lblMailSMTPAuthPasswordPlace})
        w->setEnabled(auth);

    const bool mailRecent = chkMailRecentList->isChecked();
    lblBezMailRecentListCount->setEnabled(mailRecent);
    txtMailRecentListCount->setEnabled(mailRecent);
}

// Returns the index of the category in kCategories, which is also its page index. An unknown key
// falls back to the first page.
int frmOptionen::PageForCategory(const QString& strKey) {
    for (int i = 0; i < int(std::size(kCategories)); ++i)
        if (strKey == QLatin1String(kCategories[i].key))
            return i;
    return 0;
}

// Only the stack changes; the list selection stays as it is. A caller that wants both in step also
// sets the list item, as CheckCAFile does.
void frmOptionen::ShowCategory(const QString& strKey) {
    stkOptions->setCurrentIndex(PageForCategory(strKey));
}

// Moves the list selection by delta with wrap-around, and the list's change signal then shows the
// page. With nine categories, stepping 1 from index 8 gives (8 + 1 + 9) % 9 = 0, and stepping -1
// from 0 gives 8.
void frmOptionen::StepCategory(int delta) {
    const int count = lstCategories->topLevelItemCount();
    const int current = lstCategories->indexOfTopLevelItem(lstCategories->currentItem());
    // No current item counts as index 0. Adding count keeps the sum non-negative when delta is -1.
    const int target = ((current < 0 ? 0 : current) + delta + count) % count;
    lstCategories->setCurrentItem(lstCategories->topLevelItem(target));
    // Focus moves to the list so the new category shows as selected.
    lstCategories->setFocus();
}

namespace {
// -1 means not overridden, and the platform decides. The values 0 and 1 come from
// setGlobalShortcutsAvailable and then take precedence over the platform check for every dialog in
// the process.
int g_shortcutsAvailable = -1;
} // namespace

bool frmOptionen::GlobalShortcutsAvailable() {
    if (g_shortcutsAvailable >= 0)
        return g_shortcutsAvailable == 1;
    // Only the xcb platform plugin counts as offering global shortcuts.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void frmOptionen::setGlobalShortcutsAvailable(bool blnAvailable) {
    g_shortcutsAvailable = blnAvailable ? 1 : 0;
}

// Called from the box's text handler and from LoadValues. It renames all slots, then enables the
// radio button only when the path names an existing file.
void frmOptionen::BrowserPathChanged(QLineEdit* box, QRadioButton* option) {
    ShowBrowserSlotNames();
    const bool exists = FileExists(box->text());
    option->setEnabled(exists);
    // When the chosen program's file is gone, the choice falls back to the standard browser, and
    // that button's toggle handlers store the change.
    if (!exists && option->isChecked())
        optBrowserStarteMitStandardbrowser->setChecked(true);
}

// The box's text handler stores the picked file and checks it again. A cancelled dialog returns an
// empty string and changes nothing.
void frmOptionen::BrowseBrowserProgram(QLineEdit* box, const QString& strFilterKey) {
    QString start = box->text();
    if (start.isEmpty())
        start = cSettings->strPathStandard();
    const QString file = PickFile(QtFilters(GetLanguageText(strFilterKey)).join(QStringLiteral(";;")), start);
    if (!file.isEmpty())
        box->setText(file);
}

void frmOptionen::UpdateNewWindowEnabled() {
    chkBrowserUseNewWindow->setEnabled(!optBrowserStarteMitStandardbrowser->isChecked());
}

// Returns the definition for the action shown in the combo, looked up by the item's data. It may
// be null, and every caller checks.
clsSettingsShortcut* frmOptionen::ChosenShortcut() const {
    const int index = cboAddBookmarksGlobalKeysAktion->currentIndex();
    if (index < 0)
        return nullptr;
    return cSettings->cShortctus().Item(cboAddBookmarksGlobalKeysAktion->itemData(index).toString());
}

// Shows the stored state of the chosen action and ends any pending capture. It runs after every
// capture, cancel and focus loss, so the box always falls back to what is stored.
void frmOptionen::ShowChosenShortcut() {
    m_blnShortcutPending = false;
    const clsSettingsShortcut* s = ChosenShortcut();
    if (!s) {
        txtAddBookmarksGlobalKeysShortcut->clear();
        return;
    }
    // The check box follows the definition; its handler stores the same value back.
    chkAddBookmarksGlobalKeysAktiv->setChecked(s->blnActive);
    txtAddBookmarksGlobalKeysShortcut->setText(
        MenuShortcutText(s->intKeyCode, s->blnShift, s->blnControl, s->blnAlt, s->blnSuper));
}

// Returns true when the box consumes the key, and false to let the dialog handle it.
bool frmOptionen::CaptureShortcutKey(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool control = mods.testFlag(Qt::ControlModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    // Tab keeps moving the focus and Enter keeps pressing OK.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !control && !alt)
        return false;
    // Return and Enter pass through with any modifiers, so no combination containing them can be
    // recorded.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return false;
    clsSettingsShortcut* s = ChosenShortcut();
    // Without a chosen action, every key is swallowed and nothing is stored.
    if (!s)
        return true;
    // Modifiers alone are the start of a combination: shown, not yet taken.
    if (IsModifierKey(key)) {
        // The pressed key's own modifier is added in case the event's modifiers do not include it
        // yet.
        const QString pending = PendingModifiersText(mods | ModifierOfKey(key));
        // A key that adds nothing shown, such as AltGr alone, changes nothing but is still
        // consumed.
        if (!pending.isEmpty()) {
            txtAddBookmarksGlobalKeysShortcut->setText(pending);
            m_blnShortcutPending = true;
        }
        return true;
    }
    // Esc gives up the capture; so does any other key without Ctrl, Alt or Super: a bare key or
    // one with Shift alone would be taken from every program on the display. The combination
    // stays as it was.
    const bool super = mods.testFlag(Qt::MetaModifier);
    const int code = VirtualKeyFromQtKey(key, mods);
    if (!IsGlobalCombination(code, control, alt, super)) {
        ShowChosenShortcut();
        return true;
    }
    // All five fields are overwritten together. Shift is recorded as it is held but never decides
    // whether the combination is accepted, because only Ctrl, Alt and Super reach the check above.
    s->intKeyCode = code;
    s->blnShift = mods.testFlag(Qt::ShiftModifier);
    s->blnControl = control;
    s->blnAlt = alt;
    s->blnSuper = super;
    ShowChosenShortcut();
    return true;
}

// Called for every key release in the box.
void frmOptionen::ShortcutModifiersReleased(QKeyEvent* event) {
    // A combination just taken stays shown while its modifiers are let go.
    if (!m_blnShortcutPending || !IsModifierKey(event->key()))
        return;
    // Some platforms report the released key's own modifier as still held.
    const QString pending = PendingModifiersText(event->modifiers() & ~ModifierOfKey(event->key()));
    // For example, with Ctrl and Alt held the box shows Ctrl+Alt+. Releasing Alt shows Ctrl+, and
    // releasing Ctrl then shows the stored combination again.
    if (pending.isEmpty())
        ShowChosenShortcut();
    else
        txtAddBookmarksGlobalKeysShortcut->setText(pending);
}

void frmOptionen::SortKeyChanged(int level) {
    QComboBox* combo = cboSortBaumstruktKey.at(level);
    // The pull-up runs only while the dialog is shown, so loading stored keys never reshuffles the
    // levels. The third level has nothing below it to pull up.
    if (isVisible() && level < 2 && combo->currentIndex() == 0) {
        // The next level moves up into this one. Resetting the next level runs its own change,
        // which in turn pulls up the level after it.
        QComboBox* nextCombo = cboSortBaumstruktKey.at(level + 1);
        // max with 0 turns an empty combo's -1 into Nothing.
        const int nextItem = std::max(0, nextCombo->currentIndex());
        const bool nextAsc = optSortBaumstruktKeyAsc.at(level + 1)->isChecked();
        (nextAsc ? optSortBaumstruktKeyAsc : optSortBaumstruktKeyDesc).at(level)->setChecked(true);
        // The direction is set before the key because the key's change handler stores this level's
        // direction too. For example, keys Title, URL, Created with the first level set to Nothing
        // end as URL, Created, Nothing.
        combo->setCurrentIndex(nextItem);
        // The emptied level goes back to ascending.
        optSortBaumstruktKeyAsc.at(level + 1)->setChecked(true);
        nextCombo->setCurrentIndex(0);
    }
    // Enable states are updated before storing, so a level just emptied disables the one below it.
    ApplyEnableRules();
    cSettings->setIntSortKey(level, std::max(0, combo->currentIndex()));
    cSettings->setBlnSortAsc(level, optSortBaumstruktKeyAsc.at(level)->isChecked());
    // Through SettingsSaved, this tells the listener that the tree must be sorted again.
    m_to_reload_struct = true;
}

// Reached for either button of the pair, through the ascending button's toggle.
void frmOptionen::SortDirectionChanged(int level) {
    cSettings->setBlnSortAsc(level, optSortBaumstruktKeyAsc.at(level)->isChecked());
    m_to_reload_struct = true;
}

// Cancelling the picker keeps the stored colour.
void frmOptionen::PickHighlightColor() {
    // The stored number is converted to a colour and back with ColorFromLong and LongFromColor.
    const std::optional<QColor> color = PickColor(ColorFromLong(cSettings->lngHiglightColor()));
    if (!color)
        return;
    cSettings->setLngHiglightColor(LongFromColor(*color));
    ShowHighlightColor();
}

void frmOptionen::ShowHighlightColor() {
    // Only the enabled look takes the colour, so a switched-off sample turns grey like its label.
    QPalette pal = lblInterfaceColorSample->palette();
    const QColor color = ColorFromLong(cSettings->lngHiglightColor());
    pal.setColor(QPalette::Active, QPalette::WindowText, color);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, color);
    lblInterfaceColorSample->setPalette(pal);
}

// The flag is stored at once either way. Unchecking keeps the colour that was chosen before.
void frmOptionen::RatingBoxToggled(int index, bool checked) {
    cSettings->setBlnHiglightOnRating(index, checked);
    // During LoadValues the dialog is not visible yet, so loading a checked box never opens the
    // picker.
    if (!checked || !isVisible())
        return;
    const qint64 current = cSettings->lngHiglightOnRating(index);
    std::optional<QColor> preset;
    // When the stored value equals clsSettings::vbButtonFace, no preset is passed and the default
    // picker opens on white.
    if (current != clsSettings::vbButtonFace)
        preset = ColorFromLong(current);
    const std::optional<QColor> color = PickColor(preset);
    if (!color)
        return;
    cSettings->setLngHiglightOnRating(index, LongFromColor(*color));
    ShowRatingColor(index);
}

// The colour is shown as the check box's own background.
void frmOptionen::ShowRatingColor(int index) {
    setBackground(chkTreeviewColorLinks.at(index), ColorFromLong(cSettings->lngHiglightOnRating(index)));
}

// Shared by the four number boxes. It stores the number read from the text, then reads the stored
// value back and shows it when the text differs. For example, typing 12a stores 12 and the box
// shows 12; an emptied box stores 0 and shows 0.
void frmOptionen::NumberBoxChanged(QLineEdit* box, const std::function<void(int)>& store,
                                   const std::function<int()>& stored) {
    store(NumberValue(box->text()));
    const QString shown = QString::number(stored());
    // setText fires textChanged once more. That call stores the same number, finds text and store
    // equal, and so the recursion stops after one round.
    if (box->text() != shown) {
        // Selected, so that the next key typed replaces the corrected number.
        box->setText(shown);
        box->selectAll();
    }
}

// Same round trip as the number boxes: whatever the store keeps is what the box shows.
void frmOptionen::SaveAsCaptionChanged() {
    const QString text = txtHauptfensterMiscSaveAsCaption->text();
    // Written only when it differs, so the textChanged repeated by setText below does not store
    // again.
    if (text != cSettings->strSaveAsCaption())
        cSettings->setStrSaveAsCaption(text);
    const QString stored = cSettings->strSaveAsCaption();
    if (txtHauptfensterMiscSaveAsCaption->text() != stored) {
        txtHauptfensterMiscSaveAsCaption->setText(stored);
        txtHauptfensterMiscSaveAsCaption->selectAll();
    }
}

bool frmOptionen::eventFilter(QObject* watched, QEvent* event) {
    // Two widgets registered here while building: the shortcut box for its keys and focus, and the
    // colour sample for clicks.
    if (watched == txtAddBookmarksGlobalKeysShortcut) {
        if (event->type() == QEvent::ShortcutOverride) {
            // The box gets the keys before any shortcut of the dialog ("&OK" is Alt+O).
            auto* key = static_cast<QKeyEvent*>(event);
            const bool passOn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                                ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                                 !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
            // Accepting the override makes Qt deliver the combination to the box as a key press
            // instead of firing a dialog shortcut. Return, Enter and plain Tab are passed on so
            // they keep their dialog meaning.
            if (!passOn) {
                event->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            // When CaptureShortcutKey returns false, the box and the dialog handle the key as
            // usual.
            return CaptureShortcutKey(static_cast<QKeyEvent*>(event));
        } else if (event->type() == QEvent::KeyRelease) {
            ShortcutModifiersReleased(static_cast<QKeyEvent*>(event));
            // Releases are always consumed; the box does nothing with them itself.
            return true;
        } else if (event->type() == QEvent::FocusOut) {
            // A combination begun and left shows what holds.
            ShowChosenShortcut();
        }
    } else if (watched == lblInterfaceColorSample && event->type() == QEvent::MouseButtonRelease) {
        // A disabled sample ignores clicks, but the release is consumed either way.
        if (lblInterfaceColorSample->isEnabled())
            PickHighlightColor();
        return true;
    }
    // FocusOut and every other event still reach the watched widget.
    return QDialog::eventFilter(watched, event);
}

// An empty path passes. Otherwise the file must hold at least one PEM certificate; a missing or
// unreadable file also gives an empty list and fails.
bool frmOptionen::CheckCAFile() {
    const QString file = txtMailCAFile->text().trimmed();
    if (file.isEmpty() || !QSslCertificate::fromPath(file, QSsl::Pem).isEmpty())
        return true;
    // The list and the page agree: the box is shown with its category chosen.
    lstCategories->setCurrentItem(lstCategories->topLevelItem(PageForCategory(QStringLiteral("mail"))));
    ShowCategory(QStringLiteral("mail"));
    cErrors->Message({GetLanguageText(QStringLiteral("NoCertificateInFile"), kSection, QDir::toNativeSeparators(file)),
                      T("Caption"), PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok});
    // The whole path is selected, so typing replaces it.
    txtMailCAFile->setFocus();
    txtMailCAFile->selectAll();
    return false;
}

// Nothing is saved while the CA file check fails, and the dialog stays open on the mail page.
void frmOptionen::cmdOK_Click() {
    if (!CheckCAFile())
        return;
    cSettings->SaveSettings();
    // The flag tells the listener whether a sort key or direction changed while the dialog was
    // open.
    Q_EMIT SettingsSaved(m_to_reload_struct);
    accept();
}

void frmOptionen::reject() {
    // Everything the controls changed lives only in memory until OK: reading the store again
    // throws it away.
    cSettings->LoadSettings(false);
    // The reload happens before the base class closes the dialog, so any slot reacting to the
    // rejection sees the stored values.
    QDialog::reject();
}

// Accept, reject and closing the window all end here, so the placement is saved on every way out.
void frmOptionen::done(int r) {
    SavePos(this);
    QDialog::done(r);
}
