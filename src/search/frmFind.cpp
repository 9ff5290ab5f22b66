/*
 * The search window: a search term, an optional folder to look in, a collapsible option panel and
 * a list of hits. cmdSuchen_Click clears the list and hands the term and options to
 * clsFind::Start; hits come back through clsFind's signals into AddRow or AddNoticeRow, and
 * Finished fits the columns. Each row keeps an id and a key ("fi_"/"fo_" plus id) in item data,
 * which the open, go-to, properties, delete and popup actions read back through ActiveRow or the
 * selection. Settings are read once in the constructor and written in done() or the destructor.
 * The divider between panel and hits is kept in twips in m_intSpacer and converted at 15 twips per
 * pixel.
 */
#include "search/frmFind.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "search/clsFind.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Settings section shared by LoadValues and SaveValues; changing it loses every value saved
// before.
const QString kSection = QStringLiteral("search");

// Sizes the columns to their contents; when they do not fit side by side, the widest ones are
// narrowed to one common width so that every column, the address included, stays in view.
void fitColumns(QTreeWidget* list) {
    // Example: viewport 500, widths 100, 300, 400 (total 800). Sorted, i=0 gives 500/3=166, more
    // than 100, so 100 keeps its width. i=1 gives (500-100)/2=200, at most 300, so cap=200 and the
    // widths become 100, 200, 200 = 500.
    AutosizeColumns(list);
    const int available = list->viewport()->width();
    QList<int> widths;
    int total = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
        widths << list->columnWidth(c);
        total += widths.last();
    }
    // Columns that already fit keep their content widths untouched.
    if (total <= available || widths.isEmpty())
        return;
    QList<int> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    // The largest cap at which the columns fit: columns below it keep their width.
    int cap = 0, narrower = 0;
    // The loop always breaks once total exceeds the viewport: at the last column the candidate
    // equals the viewport minus all the others, which is below that column's width.
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const int rest = int(sorted.size() - i);
        const int candidate = (available - narrower) / rest;
        if (candidate <= sorted.at(i)) {
            // The floor of 40 keeps a column readable; with a very narrow viewport the columns
            // then overrun it and the list scrolls.
            cap = std::max(candidate, 40);
            break;
        }
        narrower += sorted.at(i);
    }
    for (int c = 0; c < list->columnCount(); ++c)
        list->setColumnWidth(c, std::min(widths.at(c), cap));
}
// 60 twips are 4 pixels at the 15 twips per pixel used below; at or under this the option panel
// counts as hidden.
constexpr int kSpacerHidden = 60; // twips
// 3600 twips are 240 pixels: the panel width after loading with no saved value, or after toggling
// it back on.
constexpr int kSpacerShown = 3600;
// Both roles live on column 0 only; idOf and keyOf read them from there.
constexpr int kRoleId = Qt::UserRole;
constexpr int kRoleKey = Qt::UserRole + 1;

// Result rows sort the way a German reader expects, whatever the letter case.
class ResultItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares on whichever column the list sorts by, or column 0 for an item outside a list;
    // CompareTitles returning below zero means this row comes first.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return CompareTitles(text(column), other.text(column)) < 0;
    }
};

// A divider handle that reports double-clicks through the callback it was given.
class SpacerHandle : public QSplitterHandle {
public:
    SpacerHandle(Qt::Orientation o, QSplitter* parent, std::function<void()> onDoubleClick)
        : QSplitterHandle(o, parent), m_onDoubleClick(std::move(onDoubleClick)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override {
        if (m_onDoubleClick)
            m_onDoubleClick();
    }

private:
    std::function<void()> m_onDoubleClick;
};

// QSplitter calls createHandle for each pane it receives; every handle gets the same callback,
// which here is ToggleSpacer.
class SpacerSplitter : public QSplitter {
public:
    SpacerSplitter(std::function<void()> onDoubleClick, QWidget* parent)
        : QSplitter(Qt::Horizontal, parent), m_onDoubleClick(std::move(onDoubleClick)) {}

protected:
    QSplitterHandle* createHandle() override {
        auto* handle = new SpacerHandle(orientation(), this, m_onDoubleClick);
        handle->setObjectName(QStringLiteral("fraSpacer"));
        return handle;
    }

private:
    std::function<void()> m_onDoubleClick;
};

QCheckBox* checkBox(QWidget* parent, const char* name) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// The boxes that belong to a checked option sit indented below it.
QVBoxLayout* indented(QVBoxLayout* parent) {
    auto* row = new QHBoxLayout;
    row->addSpacing(18);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    row->addLayout(column);
    parent->addLayout(row);
    return column;
}

// Null items and notice rows both give 0; every action checks for an id above 0 before it acts.
long idOf(const QTreeWidgetItem* item) {
    return item ? long(item->data(0, kRoleId).toLongLong()) : 0;
}
QString keyOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kRoleKey).toString() : QString();
}

} // namespace

// Signals are connected before InitLanguage and LoadValues, so loading checked boxes already fires
// UpdateOptionVisibility; InitLanguage must come before LoadValues because LoadValues clamps the
// rating indexes against the item counts that InitLanguage adds.
frmFind::frmFind(clsStore* store, QWidget* parent) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("frmFind"));
    setSizeGripEnabled(true);
    m_find = new clsFind(store, this);
    m_folderChooser = frmOrdnerwahl::Chooser(store, true);

    lblSuchbegriff = new QLabel(this);
    lblSuchbegriff->setObjectName(QStringLiteral("lblSuchbegriff"));
    txtSuchbegriff = new QLineEdit(this);
    txtSuchbegriff->setObjectName(QStringLiteral("txtSuchbegriff"));
    // Lets eventFilter select the whole term on every focus entry.
    txtSuchbegriff->installEventFilter(this);
    lblSuchbegriff->setBuddy(txtSuchbegriff);
    cmdSuchen = new QPushButton(this);
    cmdSuchen->setObjectName(QStringLiteral("cmdSuchen"));
    // Enter anywhere in the window searches; eventFilter drops this default while the hit list has
    // focus.
    cmdSuchen->setDefault(true);
    cmdSchliessen = new QPushButton(this);
    cmdSchliessen->setObjectName(QStringLiteral("cmdSchliessen"));
    cmdSchliessen->setAutoDefault(false);

    splSpacer = new SpacerSplitter([this] { ToggleSpacer(); }, this);
    splSpacer->setObjectName(QStringLiteral("splSpacer"));
    // A pane can't be dragged to zero width; hiding the options is done by hiding m_leftContents
    // instead.
    splSpacer->setChildrenCollapsible(false);
    splSpacer->setHandleWidth(6);

    // Left side: the folder to look in and the option panel.
    auto* leftPane = new QWidget(splSpacer);
    leftPane->setObjectName(QStringLiteral("fraLinks"));
    auto* leftPaneLayout = new QVBoxLayout(leftPane);
    leftPaneLayout->setContentsMargins(0, 0, 0, 0);
    // Only this inner widget is hidden when the divider is closed; the stretch below keeps the
    // options at the top.
    m_leftContents = new QWidget(leftPane);
    leftPaneLayout->addWidget(m_leftContents);
    leftPaneLayout->addStretch();
    auto* left = new QVBoxLayout(m_leftContents);
    left->setContentsMargins(0, 0, 4, 0);

    lblSuchenIn = new QLabel(m_leftContents);
    lblSuchenIn->setObjectName(QStringLiteral("lblSuchenIn"));
    txtSuchenIn = new QLineEdit(m_leftContents);
    txtSuchenIn->setObjectName(QStringLiteral("txtSuchenIn"));
    // The folder is chosen only through the "..." button, which sets both the text and
    // m_lngSearchFolder.
    txtSuchenIn->setReadOnly(true);
    cmdSuchenIn = new QPushButton(QStringLiteral("..."), m_leftContents);
    cmdSuchenIn->setObjectName(QStringLiteral("cmdSuchenIn"));
    cmdSuchenIn->setAutoDefault(false);
    cmdSuchenIn->setFixedWidth(cmdSuchenIn->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    auto* lookIn = new QHBoxLayout;
    lookIn->addWidget(txtSuchenIn);
    lookIn->addWidget(cmdSuchenIn);
    left->addWidget(lblSuchenIn);
    left->addLayout(lookIn);
    left->addSpacing(8);

    lblSuchoptionen = new QLabel(m_leftContents);
    lblSuchoptionen->setObjectName(QStringLiteral("lblSuchoptionen"));
    lblSuchoptionen->setCursor(Qt::PointingHandCursor);
    // The label works as a link: a click on it is caught in eventFilter and opens or closes the
    // option panel.
    lblSuchoptionen->installEventFilter(this);
    left->addWidget(lblSuchoptionen);

    fraSuchoptionen = new QFrame(m_leftContents);
    fraSuchoptionen->setObjectName(QStringLiteral("fraSuchoptionen"));
    auto* options = new QVBoxLayout(fraSuchoptionen);
    options->setContentsMargins(4, 2, 0, 0);
    options->setSpacing(2);
    chkSuchoptionenTyp = checkBox(fraSuchoptionen, "chkSuchoptionenTyp");
    chkSuchoptionenTypBookmarks = checkBox(fraSuchoptionen, "chkSuchoptionenTypBookmarks");
    chkSuchoptionenTypOrdner = checkBox(fraSuchoptionen, "chkSuchoptionenTypOrdner");
    options->addWidget(chkSuchoptionenTyp);
    QVBoxLayout* typ = indented(options);
    typ->addWidget(chkSuchoptionenTypBookmarks);
    typ->addWidget(chkSuchoptionenTypOrdner);

    chkSuchoptionenFelder = checkBox(fraSuchoptionen, "chkSuchoptionenFelder");
    chkSuchoptionenFelderTitel = checkBox(fraSuchoptionen, "chkSuchoptionenFelderTitel");
    chkSuchoptionenFelderURL = checkBox(fraSuchoptionen, "chkSuchoptionenFelderURL");
    chkSuchoptionenFelderBeschreibung = checkBox(fraSuchoptionen, "chkSuchoptionenFelderBeschreibung");
    chkSuchoptionenFelderStichworte = checkBox(fraSuchoptionen, "chkSuchoptionenFelderStichworte");
    options->addWidget(chkSuchoptionenFelder);
    QVBoxLayout* felder = indented(options);
    for (QCheckBox* box : {chkSuchoptionenFelderTitel, chkSuchoptionenFelderURL, chkSuchoptionenFelderBeschreibung,
                           chkSuchoptionenFelderStichworte})
        felder->addWidget(box);

    chkSuchoptionenSonstiges = checkBox(fraSuchoptionen, "chkSuchoptionenSonstiges");
    options->addWidget(chkSuchoptionenSonstiges);
    fraSuchoptionenSonstiges = new QFrame(fraSuchoptionen);
    fraSuchoptionenSonstiges->setObjectName(QStringLiteral("fraSuchoptionenSonstiges"));
    auto* sonstigesRow = new QHBoxLayout(fraSuchoptionenSonstiges);
    sonstigesRow->setContentsMargins(18, 0, 0, 0);
    auto* sonstiges = new QVBoxLayout;
    sonstiges->setSpacing(2);
    sonstigesRow->addLayout(sonstiges);
    chkSuchoptionenSonstigesBewertung = checkBox(fraSuchoptionenSonstiges, "chkSuchoptionenSonstigesBewertung");
    cboSuchoptionenBewertung1 = new QComboBox(fraSuchoptionenSonstiges);
    cboSuchoptionenBewertung1->setObjectName(QStringLiteral("cboSuchoptionenBewertung1"));
    cboSuchoptionenBewertung2 = new QComboBox(fraSuchoptionenSonstiges);
    cboSuchoptionenBewertung2->setObjectName(QStringLiteral("cboSuchoptionenBewertung2"));
    cboSuchoptionenBewertung1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cboSuchoptionenBewertung2->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    chkSuchoptionenSonstigesToterLink = checkBox(fraSuchoptionenSonstiges, "chkSuchoptionenSonstigesToterLink");
    sonstiges->addWidget(chkSuchoptionenSonstigesBewertung);
    // The two lists sit one above the other: side by side they would not fit the usual width.
    auto* ratingRow = new QHBoxLayout;
    ratingRow->addSpacing(18);
    auto* ratingLists = new QVBoxLayout;
    ratingLists->setSpacing(2);
    ratingLists->addWidget(cboSuchoptionenBewertung1);
    ratingLists->addWidget(cboSuchoptionenBewertung2);
    ratingRow->addLayout(ratingLists);
    ratingRow->addStretch();
    sonstiges->addLayout(ratingRow);
    sonstiges->addWidget(chkSuchoptionenSonstigesToterLink);
    options->addWidget(fraSuchoptionenSonstiges);
    left->addWidget(fraSuchoptionen);

    // Right side: the hits.
    auto* rightPane = new QWidget(splSpacer);
    rightPane->setObjectName(QStringLiteral("fraErgebnis"));
    auto* right = new QVBoxLayout(rightPane);
    right->setContentsMargins(4, 0, 0, 0);
    lblSuchergebnis = new QLabel(rightPane);
    lblSuchergebnis->setObjectName(QStringLiteral("lblSuchergebnis"));
    lstErgebnis = new QTreeWidget(rightPane);
    lstErgebnis->setObjectName(QStringLiteral("lstErgebnis"));
    // Columns: title, folder position, address, in the order AddRow fills them.
    lstErgebnis->setColumnCount(3);
    lstErgebnis->setRootIsDecorated(false);
    lstErgebnis->setUniformRowHeights(true);
    lstErgebnis->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstErgebnis->setAllColumnsShowFocus(true);
    // Header clicks go to SortByColumn rather than built-in sorting, so hits stay in the order
    // they arrive until a header is clicked.
    lstErgebnis->header()->setSectionsClickable(true);
    lstErgebnis->header()->setSortIndicatorShown(false);
    lstErgebnis->installEventFilter(this);
    // Mouse context-menu events reach the viewport, keyboard ones the list itself, so both are
    // watched.
    lstErgebnis->viewport()->installEventFilter(this);
    lblSuchergebnis->setBuddy(lstErgebnis);
    right->addWidget(lblSuchergebnis);
    right->addWidget(lstErgebnis);

    splSpacer->addWidget(leftPane);
    splSpacer->addWidget(rightPane);
    // A larger window widens only the hit list; the option pane keeps its width.
    splSpacer->setStretchFactor(0, 0);
    splSpacer->setStretchFactor(1, 1);
    // Handle 0 of a QSplitter sits before the first pane and is never shown; handle 1 is the
    // divider between the two panes.
    fraSpacer = splSpacer->handle(1);

    auto* top = new QHBoxLayout;
    top->addWidget(lblSuchbegriff);
    top->addWidget(txtSuchbegriff, 1);
    top->addWidget(cmdSuchen);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdSchliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splSpacer, 1);
    layout->addLayout(bottom);

    mnuPopup = new QMenu(this);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    mnuPAufrufen = new QAction(this);
    mnuPAufrufen->setObjectName(QStringLiteral("mnuPAufrufen"));
    mnuPGeheZu = new QAction(this);
    mnuPGeheZu->setObjectName(QStringLiteral("mnuPGeheZu"));
    mnuPLöschen = new QAction(this);
    mnuPLöschen->setObjectName(QStringLiteral("mnuPLöschen"));
    mnuPEigenschaften = new QAction(this);
    mnuPEigenschaften->setObjectName(QStringLiteral("mnuPEigenschaften"));

    connect(cmdSuchen, &QPushButton::clicked, this, &frmFind::cmdSuchen_Click);
    connect(cmdSchliessen, &QPushButton::clicked, this, &QDialog::close);
    connect(cmdSuchenIn, &QPushButton::clicked, this, &frmFind::cmdSuchenIn_Click);
    // Only the group boxes need this; the sub-options have no visible children of their own.
    for (QCheckBox* box :
         {chkSuchoptionenTyp, chkSuchoptionenFelder, chkSuchoptionenSonstiges, chkSuchoptionenSonstigesBewertung})
        connect(box, &QCheckBox::toggled, this, &frmFind::UpdateOptionVisibility);
    connect(lstErgebnis->header(), &QHeaderView::sectionClicked, this, &frmFind::SortByColumn);
    connect(lstErgebnis, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    // The splitter reports pixels; e.g. a drag to 240 stores 3600 twips, and a drag to 2 pixels
    // gives 30, raised to 60, which hides the options.
    connect(splSpacer, &QSplitter::splitterMoved, this, [this](int pos, int) {
        m_intSpacer = std::max(kSpacerHidden, pos * 15);
        m_leftContents->setVisible(m_intSpacer > kSpacerHidden);
    });
    connect(mnuPAufrufen, &QAction::triggered, this, &frmFind::OpenSelected);
    connect(mnuPGeheZu, &QAction::triggered, this, &frmFind::GoToSelected);
    connect(mnuPLöschen, &QAction::triggered, this, &frmFind::DeleteSelected);
    connect(mnuPEigenschaften, &QAction::triggered, this, &frmFind::PropertiesOfSelected);

    // Folders get "fo_" and everything else "fi_"; OpenSelected and PropertiesOfSelected act only
    // on "fi" keys.
    connect(m_find, &clsFind::BookmarkFound, this,
            [this](long id, const QString& title, const QString& url, const QString& position, bool folder) {
                AddRow(title, position, url, id,
                       (folder ? QStringLiteral("fo_") : QStringLiteral("fi_")) + QString::number(id));
            });
    connect(m_find, &clsFind::NoResults, this,
            [this] { AddNoticeRow(GetLanguageText(QStringLiteral("NoResults"), QStringLiteral("frmFind"))); });
    // Hits already listed are dropped so only the notice remains.
    connect(m_find, &clsFind::FoundTooMuch, this, [this] {
        lstErgebnis->clear();
        AddNoticeRow(GetLanguageText(QStringLiteral("TooMuchResults"), QStringLiteral("frmFind")));
    });
    connect(m_find, &clsFind::Finished, this, [this] { fitColumns(lstErgebnis); });

    InitLanguage();
    LoadValues();
    // A window opened for the first time leaves the hits room for title, folder and address.
    resize(sizeHint());
    LoadPos(this, 6810, 6000);
    txtSuchbegriff->setFocus();
    SelectAllText(txtSuchbegriff);
}

// Removing the filters first keeps events raised while the children are torn down from reaching a
// half-destroyed window.
frmFind::~frmFind() {
    // The children outlive this part of the window; their events must not reach it any more.
    txtSuchbegriff->removeEventFilter(this);
    lblSuchoptionen->removeEventFilter(this);
    lstErgebnis->removeEventFilter(this);
    lstErgebnis->viewport()->removeEventFilter(this);
    // A window that goes away without being closed (the program ends) keeps its values too.
    if (isVisible() || m_hiddenForGoTo) {
        SaveValues();
        SavePos(this);
    }
}

// At least 900 by 500, or larger if the layout needs more.
QSize frmFind::sizeHint() const {
    return QSize(900, 500).expandedTo(QDialog::sizeHint());
}

// A null store given to the constructor means the main store.
clsStore* frmFind::store() const {
    return m_store ? m_store : MainStore();
}

// Texts come from the "frmFind" section, the default section or "ctlBaumstruktur", and some are
// fixed German strings.
void frmFind::InitLanguage() {
    const QString sec = QStringLiteral("frmFind");
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), sec));
    lblSuchbegriff->setText(GetLanguageText(QStringLiteral("FindWhat"), sec));
    lblSuchenIn->setText(GetLanguageText(QStringLiteral("LookIn"), sec));
    chkSuchoptionenTyp->setText(GetLanguageText(QStringLiteral("Type"), sec));
    chkSuchoptionenTypBookmarks->setText(GetLanguageText(QStringLiteral("Bookmarks")));
    chkSuchoptionenTypOrdner->setText(GetLanguageText(QStringLiteral("Folders")));
    chkSuchoptionenFelder->setText(GetLanguageText(QStringLiteral("Fields"), sec));
    chkSuchoptionenFelderTitel->setText(GetLanguageText(QStringLiteral("Title")));
    chkSuchoptionenFelderURL->setText(GetLanguageText(QStringLiteral("URL")));
    chkSuchoptionenFelderBeschreibung->setText(GetLanguageText(QStringLiteral("Description")));
    chkSuchoptionenFelderStichworte->setText(GetLanguageText(QStringLiteral("Keywords")));
    chkSuchoptionenSonstiges->setText(QStringLiteral("Sonstiges"));
    chkSuchoptionenSonstigesBewertung->setText(QStringLiteral("Bewertung"));
    chkSuchoptionenSonstigesToterLink->setText(QStringLiteral("Ungültiger Link"));
    // addItems appends, so a second call would list every choice twice; the item order is the
    // index saved as "rating1" and "rating2" and passed to clsFind::Start.
    cboSuchoptionenBewertung1->addItems(
        {QStringLiteral("gleich"), QStringLiteral("besser"), QStringLiteral("schlechter"), QStringLiteral("ungleich")});
    cboSuchoptionenBewertung2->addItems({QStringLiteral("(nicht bewertet)"), QStringLiteral("Schlecht"),
                                         QStringLiteral("Mittelmässig"), QStringLiteral("Gut"),
                                         QStringLiteral("Sehr gut")});
    cmdSuchen->setText(GetLanguageText(QStringLiteral("ButtonSearch"), sec));
    cmdSchliessen->setText(GetLanguageText(QStringLiteral("ButtonClose")));
    lblSuchergebnis->setText(GetLanguageText(QStringLiteral("Result"), sec));
    lstErgebnis->setHeaderLabels({GetLanguageText(QStringLiteral("TitleNA")), GetLanguageText(QStringLiteral("Folder")),
                                  GetLanguageText(QStringLiteral("URLNA"))});
    mnuPAufrufen->setText(GetLanguageText(QStringLiteral("OpenBookmark"), QStringLiteral("ctlBaumstruktur")));
    mnuPGeheZu->setText(GetLanguageText(QStringLiteral("GoTo")));
    mnuPLöschen->setText(GetLanguageText(QStringLiteral("Delete"), QStringLiteral("ctlBaumstruktur")));
    mnuPEigenschaften->setText(QStringLiteral("Eigenschaften"));
    // Starts with no folder chosen, shown as the localized "all bookmarks" text.
    SetSearchFolder(0, QString());
}

// Default search: both types and the title and keyword fields; address and description are off.
void frmFind::LoadValues() {
    txtSuchbegriff->setText(GetSetting(kSection, QStringLiteral("searchstring")));
    chkSuchoptionenTyp->setChecked(GetSettingBool(kSection, QStringLiteral("usetyp"), false));
    chkSuchoptionenTypBookmarks->setChecked(GetSettingBool(kSection, QStringLiteral("usetyp1"), true));
    chkSuchoptionenTypOrdner->setChecked(GetSettingBool(kSection, QStringLiteral("usetyp2"), true));
    chkSuchoptionenFelder->setChecked(GetSettingBool(kSection, QStringLiteral("lookinfields"), true));
    chkSuchoptionenFelderTitel->setChecked(GetSettingBool(kSection, QStringLiteral("lookinfields1"), true));
    chkSuchoptionenFelderURL->setChecked(GetSettingBool(kSection, QStringLiteral("lookinfields2"), false));
    chkSuchoptionenFelderBeschreibung->setChecked(GetSettingBool(kSection, QStringLiteral("lookinfields3"), false));
    chkSuchoptionenFelderStichworte->setChecked(GetSettingBool(kSection, QStringLiteral("lookinfields4"), true));
    chkSuchoptionenSonstiges->setChecked(GetSettingBool(kSection, QStringLiteral("misc"), false));
    chkSuchoptionenSonstigesBewertung->setChecked(GetSettingBool(kSection, QStringLiteral("rating"), false));
    chkSuchoptionenSonstigesToterLink->setChecked(GetSettingBool(kSection, QStringLiteral("deadlinks"), false));
    // An index outside the list falls back to the first item; e.g. a saved 7 with five items
    // selects 0.
    const auto index = [](QComboBox* box, qint64 value) {
        box->setCurrentIndex(value >= 0 && value < box->count() ? int(value) : 0);
    };
    index(cboSuchoptionenBewertung1, GetSettingLong(kSection, QStringLiteral("rating1"), 0));
    index(cboSuchoptionenBewertung2, GetSettingLong(kSection, QStringLiteral("rating2"), 0));
    SetOptionsShown(GetSettingBool(kSection, QStringLiteral("searchsettings"), false));
    // setChecked only signals a change, so boxes left unchecked would keep their sub-options shown
    // without this explicit call.
    UpdateOptionVisibility();
    SetSpacer(int(GetSettingLong(kSection, QStringLiteral("spacer"), kSpacerShown)));
}

// Stores the divider in twips and whether the option panel was open, which also decides how the
// next search reads the options.
void frmFind::SaveValues() {
    SettingsBatch batch;
    SaveSetting(kSection, QStringLiteral("searchstring"), txtSuchbegriff->text());
    SaveSettingBool(kSection, QStringLiteral("searchsettings"), m_blnOptionsShown);
    SaveSettingBool(kSection, QStringLiteral("usetyp"), chkSuchoptionenTyp->isChecked());
    SaveSettingBool(kSection, QStringLiteral("usetyp1"), chkSuchoptionenTypBookmarks->isChecked());
    SaveSettingBool(kSection, QStringLiteral("usetyp2"), chkSuchoptionenTypOrdner->isChecked());
    SaveSettingBool(kSection, QStringLiteral("lookinfields"), chkSuchoptionenFelder->isChecked());
    SaveSettingBool(kSection, QStringLiteral("lookinfields1"), chkSuchoptionenFelderTitel->isChecked());
    SaveSettingBool(kSection, QStringLiteral("lookinfields2"), chkSuchoptionenFelderURL->isChecked());
    SaveSettingBool(kSection, QStringLiteral("lookinfields3"), chkSuchoptionenFelderBeschreibung->isChecked());
    SaveSettingBool(kSection, QStringLiteral("lookinfields4"), chkSuchoptionenFelderStichworte->isChecked());
    SaveSettingBool(kSection, QStringLiteral("misc"), chkSuchoptionenSonstiges->isChecked());
    SaveSettingBool(kSection, QStringLiteral("rating"), chkSuchoptionenSonstigesBewertung->isChecked());
    SaveSettingBool(kSection, QStringLiteral("deadlinks"), chkSuchoptionenSonstigesToterLink->isChecked());
    SaveSettingLong(kSection, QStringLiteral("rating1"), cboSuchoptionenBewertung1->currentIndex());
    SaveSettingLong(kSection, QStringLiteral("rating2"), cboSuchoptionenBewertung2->currentIndex());
    SaveSettingLong(kSection, QStringLiteral("spacer"), m_intSpacer);
}

// Clearing the flag and the hidden window together stop the destructor from saving a second time.
void frmFind::done(int r) {
    m_hiddenForGoTo = false;
    SaveValues();
    SavePos(this);
    QDialog::done(r);
}

void frmFind::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The divider's place is known in twips; the pixels only once the window has its size.
    ApplySpacer();
}

// Ids of 0 or below mean "all bookmarks", and the title passed in is then ignored.
void frmFind::SetSearchFolder(long lngId, const QString& strTitle) {
    m_lngSearchFolder = lngId > 0 ? lngId : 0;
    txtSuchenIn->setText(
        m_lngSearchFolder > 0 ? strTitle : GetLanguageText(QStringLiteral("AllBookmarks"), QStringLiteral("frmFind")));
}

void frmFind::cmdSuchenIn_Click() {
    long id = 0;
    QString title;
    // The chooser fills id and title and returns false on cancel, which keeps the current folder;
    // without a chooser the button does nothing.
    if (m_folderChooser && m_folderChooser(this, id, title))
        SetSearchFolder(id, title);
}

// The arrow text and the underline when collapsed make the label look like a link.
void frmFind::SetOptionsShown(bool blnShown) {
    m_blnOptionsShown = blnShown;
    fraSuchoptionen->setVisible(blnShown);
    lblSuchoptionen->setText(GetLanguageText(QStringLiteral("SearchOptions"), QStringLiteral("frmFind")) +
                             (blnShown ? QStringLiteral("  >>") : QStringLiteral("  <<")));
    QFont font = lblSuchoptionen->font();
    font.setUnderline(!blnShown);
    lblSuchoptionen->setFont(font);
}

// Hiding a sub-option does not uncheck it; cmdSuchen_Click ignores the sub-options of an unchecked
// group instead.
void frmFind::UpdateOptionVisibility() {
    const bool typ = chkSuchoptionenTyp->isChecked();
    chkSuchoptionenTypBookmarks->setVisible(typ);
    chkSuchoptionenTypOrdner->setVisible(typ);
    const bool felder = chkSuchoptionenFelder->isChecked();
    for (QCheckBox* box : {chkSuchoptionenFelderTitel, chkSuchoptionenFelderURL, chkSuchoptionenFelderBeschreibung,
                           chkSuchoptionenFelderStichworte})
        box->setVisible(felder);
    fraSuchoptionenSonstiges->setVisible(chkSuchoptionenSonstiges->isChecked());
    const bool rating = chkSuchoptionenSonstigesBewertung->isChecked();
    cboSuchoptionenBewertung1->setVisible(rating);
    cboSuchoptionenBewertung2->setVisible(rating);
}

// Any value below kSpacerHidden is raised to it, so m_intSpacer never drops under 60.
void frmFind::SetSpacer(int intTwips) {
    m_intSpacer = std::max(kSpacerHidden, intTwips);
    ApplySpacer();
}

// Turning the panel back on restores 3600 twips, not the last dragged width.
void frmFind::ToggleSpacer() {
    SetSpacer(m_intSpacer > kSpacerHidden ? kSpacerHidden : kSpacerShown);
}

// Example: 3600 twips give a left pane of 240 pixels and the rest to the hits, at least 1 pixel.
void frmFind::ApplySpacer() {
    const bool shown = m_intSpacer > kSpacerHidden;
    m_leftContents->setVisible(shown);
    const int left = m_intSpacer / 15;
    const int total = std::max(splSpacer->width(), width());
    splSpacer->setSizes({left, std::max(1, total - left)});
}

// Resetting m_sortColumn makes the next header click sort ascending.
void frmFind::cmdSuchen_Click() {
    lstErgebnis->clear();
    m_sortColumn = -1;
    lstErgebnis->header()->setSortIndicatorShown(false);
    const QString text = txtSuchbegriff->text();
    cErrors->Guard([&] {
        // With the panel closed every type and field is searched, -1 leaves out the rating filter,
        // and false leaves out the dead-link check.
        if (!m_blnOptionsShown) {
            m_find->Start(text, m_lngSearchFolder, true, true, true, true, true, true, true, -1, -1, false);
            return;
        }
        const bool typ = chkSuchoptionenTyp->isChecked();
        const bool felder = chkSuchoptionenFelder->isChecked();
        const bool sonstiges = chkSuchoptionenSonstiges->isChecked();
        // A group left unchecked counts as all its boxes checked; rating filters apply only with
        // both "Sonstiges" and "Bewertung" checked, -1 otherwise.
        const bool rating = sonstiges && chkSuchoptionenSonstigesBewertung->isChecked();
        m_find->Start(text, m_lngSearchFolder, true, !typ || chkSuchoptionenTypBookmarks->isChecked(),
                      !typ || chkSuchoptionenTypOrdner->isChecked(), !felder || chkSuchoptionenFelderTitel->isChecked(),
                      !felder || chkSuchoptionenFelderURL->isChecked(),
                      !felder || chkSuchoptionenFelderBeschreibung->isChecked(),
                      !felder || chkSuchoptionenFelderStichworte->isChecked(),
                      rating ? cboSuchoptionenBewertung1->currentIndex() : -1,
                      rating ? cboSuchoptionenBewertung2->currentIndex() : -1,
                      sonstiges && chkSuchoptionenSonstigesToterLink->isChecked());
    });
}

QTreeWidgetItem* frmFind::AddRow(const QString& strTitle, const QString& strPosition, const QString& strURL, long lngId,
                                 const QString& strKey) {
    // Constructing with the list as parent appends the row at the end.
    auto* item = new ResultItem(lstErgebnis, QStringList{strTitle, strPosition, strURL});
    item->setData(0, kRoleId, qlonglong(lngId));
    item->setData(0, kRoleKey, strKey);
    return item;
}

void frmFind::AddNoticeRow(const QString& strText) {
    // A notice is not a hit: it runs across all columns, so it is read whole.
    QTreeWidgetItem* item = AddRow(strText, QString(), QString(), 0, QString());
    item->setFirstColumnSpanned(true);
}

void frmFind::SortByColumn(int column) {
    // Clicking the same column again flips the order; a new column starts ascending, e.g. column 1
    // ascending, column 1 descending, column 2 ascending.
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    const Qt::SortOrder order = m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    lstErgebnis->sortItems(column, order);
    lstErgebnis->header()->setSortIndicatorShown(true);
    lstErgebnis->header()->setSortIndicator(column, order);
}

// The current row counts only while selected; otherwise the first selected row, or null when
// nothing is selected.
QTreeWidgetItem* frmFind::ActiveRow() const {
    QTreeWidgetItem* current = lstErgebnis->currentItem();
    if (current && current->isSelected())
        return current;
    const QList<QTreeWidgetItem*> selected = lstErgebnis->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void frmFind::OpenSelected() {
    const QTreeWidgetItem* row = ActiveRow();
    // Only non-folder hits with a real id are opened.
    if (row && keyOf(row).startsWith(QLatin1String("fi")) && idOf(row) > 0)
        Q_EMIT OpenBookmark(idOf(row));
}

void frmFind::GoToSelected() {
    const long id = idOf(ActiveRow());
    if (id <= 0)
        return;
    // Hidden, not closed: the window keeps its text, options and hits and comes back as it was.
    m_hiddenForGoTo = true;
    hide();
    cErrors->prompts().processEvents();
    Q_EMIT GoToEntry(id);
}

void frmFind::PropertiesOfSelected() {
    const QTreeWidgetItem* row = ActiveRow();
    if (row && keyOf(row).startsWith(QLatin1String("fi")) && idOf(row) > 0)
        Q_EMIT ShowProperties(idOf(row));
}

void frmFind::DeleteSelected() {
    // Without a store or an open database nothing is deleted and no reload is signalled.
    clsStore* s = store();
    if (!s || !s->db())
        return;
    // Ids and keys are copied first because removing rows below deletes the items the selection
    // points to.
    QList<QPair<long, QString>> rows;
    for (const QTreeWidgetItem* item : lstErgebnis->selectedItems())
        if (idOf(item) > 0)
            rows << qMakePair(idOf(item), keyOf(item));
    if (rows.isEmpty())
        return;
    cErrors->Guard([&] {
        for (const auto& [id, key] : rows) {
            const auto entry = s->cDatabaseRead().GetBookmarkWithId(id);
            // Each entry is read again; an id of 0 means it is gone, and entries that may not be
            // deleted are skipped silently.
            if (entry->lngId() == 0 || !entry->blnCanDelete())
                continue;
            // A result below 0 counts as a failed delete and leaves the row in the list.
            if (s->cDatabaseData().DeleteEntry(id, false, false) < 0)
                continue;
            // Walking backwards keeps the remaining indexes valid while rows are taken out; every
            // row carrying that key goes.
            for (int i = lstErgebnis->topLevelItemCount() - 1; i >= 0; --i)
                if (keyOf(lstErgebnis->topLevelItem(i)) == key)
                    delete lstErgebnis->takeTopLevelItem(i);
        }
    });
    // Sent after the loop, even when no entry could be deleted.
    Q_EMIT NeedToReloadStruct();
}

QMenu* frmFind::PreparePopup(const QPoint& pos) {
    QTreeWidgetItem* item = lstErgebnis->itemAt(pos);
    if (!item)
        return nullptr;
    // Right-clicking an unselected row makes it the only selection; on a selected row the
    // multi-selection stays, so Delete applies to all of it.
    if (!item->isSelected()) {
        lstErgebnis->clearSelection();
        item->setSelected(true);
    }
    // NoUpdate moves the current row without touching the selection, so ActiveRow picks the
    // clicked row.
    lstErgebnis->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    const long id = idOf(item);
    clsStore* s = store();
    if (id <= 0 || !s || !s->db())
        return nullptr;
    std::unique_ptr<clsBookmark> entry;
    // A failed read inside the guard or an unknown id gives no menu.
    if (!cErrors->Guard([&] { entry = s->cDatabaseRead().GetBookmarkWithId(id); }) || entry->lngId() == 0)
        return nullptr;
    // The menu is rebuilt on each call: folders get neither Open nor Properties and no default
    // action; Delete appears only for deletable entries.
    mnuPopup->clear();
    const bool canDelete = entry->blnCanDelete();
    if (!entry->blnFolder()) {
        mnuPopup->addAction(mnuPAufrufen);
        mnuPopup->setDefaultAction(mnuPAufrufen);
    } else {
        mnuPopup->setDefaultAction(nullptr);
    }
    mnuPopup->addAction(mnuPGeheZu);
    if (canDelete) {
        mnuPopup->addSeparator();
        mnuPopup->addAction(mnuPLöschen);
    }
    if (!entry->blnFolder()) {
        mnuPopup->addSeparator();
        mnuPopup->addAction(mnuPEigenschaften);
    }
    return mnuPopup;
}

bool frmFind::eventFilter(QObject* watched, QEvent* event) {
    // Not consumed, so the line edit still handles its focus as usual.
    if (watched == txtSuchbegriff && event->type() == QEvent::FocusIn)
        SelectAllText(txtSuchbegriff);
    if (watched == lblSuchoptionen && event->type() == QEvent::MouseButtonRelease) {
        SetOptionsShown(!m_blnOptionsShown);
        return true;
    }
    if (lstErgebnis && watched == lstErgebnis) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Enter in the list opens the bookmark instead of searching again.
            cmdSuchen->setDefault(false);
            break;
        case QEvent::FocusOut:
            cmdSuchen->setDefault(true);
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag is masked so the keypad Enter key counts like Return.
            const auto mods = key->modifiers() & ~Qt::KeypadModifier;
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && mods == Qt::NoModifier) {
                OpenSelected();
                return true;
            }
            if (enter && mods == Qt::AltModifier) {
                PropertiesOfSelected();
                return true;
            }
            if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
                DeleteSelected();
                return true;
            }
            break;
        }
        case QEvent::ContextMenu: {
            // The context-menu key: the popup of the current row.
            QTreeWidgetItem* current = lstErgebnis->currentItem();
            if (!current)
                return true;
            // visualItemRect is in viewport coordinates, the same as a mouse position on the
            // viewport, so both paths map to the screen the same way.
            const QPoint pos = lstErgebnis->visualItemRect(current).center();
            if (QMenu* menu = PreparePopup(pos))
                menu->exec(lstErgebnis->viewport()->mapToGlobal(pos));
            return true;
        }
        default:
            break;
        }
    }
    if (lstErgebnis && watched == lstErgebnis->viewport() && event->type() == QEvent::ContextMenu) {
        const QPoint pos = static_cast<QContextMenuEvent*>(event)->pos();
        if (QMenu* menu = PreparePopup(pos))
            menu->exec(lstErgebnis->viewport()->mapToGlobal(pos));
        // Consumed even without a menu, so no other context menu appears over the list.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
