/*
 * Shows one stored bookmark in a three-tab dialog and writes the edits back to it. ShowProperties
 * remembers the id and reads the record into the widgets. cmdOK_Click reads the record again by
 * that id, copies the widget values into it and saves it, then updates the tree node and, if
 * nothing is pending there, the main window's shown copy. An event filter on the widgets in
 * m_focusOrder brings a field's tab to the front when the field gets focus, and makes Tab walk
 * every field across all tabs. Ctrl+Tab shortcuts and mnemonic shortcuts placed on the other pages
 * also switch tabs. The window position is loaded in the constructor and saved in the destructor.
 */
#include "tree/frmBookmarkEigenschaften.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseRead.h"
#include "store/clsStore.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/gui/modMainWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The language section used only for the window caption; the other texts are looked up without a
// section.
const QString kSection = QStringLiteral("frmBookmarkEigenschaften");

// Sets the object name and returns the widget, so creating and naming fit into one expression.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Value labels on the Infos tab are display-only, but their text can be selected with the mouse
// and copied.
QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = named(new QLabel(parent), name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPlainTextEdit* multiLine(QWidget* parent, const char* name) {
    auto* box = named(new QPlainTextEdit(parent), name);
    box->setTabChangesFocus(true);
    // The height is fixed at five text lines plus 12 pixels. For example, a line spacing of 16
    // gives 92 pixels.
    box->setFixedHeight(box->fontMetrics().lineSpacing() * 5 + 12);
    return box;
}
} // namespace

// A fixed dialog: no minimise or maximise button.
frmBookmarkEigenschaften::frmBookmarkEigenschaften(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmBookmarkEigenschaften"));

    tabProperties = named(new QTabWidget(this), "tabProperties");
    fraSimple = named(new QWidget(tabProperties), "fraSimple");
    fraExtended = named(new QWidget(tabProperties), "fraExtended");
    fraInfos = named(new QWidget(tabProperties), "fraInfos");

    lblTitle = named(new QLabel(fraSimple), "lblTitle");
    txtTitle = named(new QLineEdit(fraSimple), "txtTitle");
    txtTitle->setMaxLength(255);
    // The title box is at least 50 average characters wide. This minimum sets the width of the
    // fixed-size dialog.
    txtTitle->setMinimumWidth(txtTitle->fontMetrics().averageCharWidth() * 50);
    lblURL = named(new QLabel(fraSimple), "lblURL");
    txtURL = named(new QLineEdit(fraSimple), "txtURL");
    // Addresses are stored whole (long ones come from browsers); the box must not cut them.
    txtURL->setMaxLength(64 * 1024);
    lblBewertung = named(new QLabel(fraSimple), "lblBewertung");
    cboBewertung = named(new QComboBox(fraSimple), "cboBewertung");
    // The item index equals the stored rating, from 0 (not rated) to 4 (very good). ShowProperties
    // and cmdOK_Click both rely on this match.
    cboBewertung->addItems({QStringLiteral("(nicht bewertet)"), QStringLiteral("Schlecht"),
                            QStringLiteral("Mittelmässig"), QStringLiteral("Gut"), QStringLiteral("Sehr gut")});
    // The browsers' keyword: typed into their address bar, it opens the address.
    lblKurzwort = named(new QLabel(fraSimple), "lblKurzwort");
    txtKurzwort = named(new QLineEdit(fraSimple), "txtKurzwort");
    txtKurzwort->setMaxLength(255);
    lblTitle->setBuddy(txtTitle);
    lblURL->setBuddy(txtURL);
    lblBewertung->setBuddy(cboBewertung);
    lblKurzwort->setBuddy(txtKurzwort);
    auto* simple = new QGridLayout(fraSimple);
    simple->addWidget(lblTitle, 0, 0);
    simple->addWidget(txtTitle, 0, 1, 1, 2);
    simple->addWidget(lblURL, 1, 0);
    simple->addWidget(txtURL, 1, 1, 1, 2);
    simple->addWidget(lblBewertung, 2, 0);
    simple->addWidget(cboBewertung, 2, 1);
    simple->addWidget(lblKurzwort, 3, 0);
    simple->addWidget(txtKurzwort, 3, 1);
    // Column 2 takes the spare width. Title and address span columns 1–2, while the rating and
    // keyword boxes stay narrow in column 1.
    simple->setColumnStretch(2, 1);
    // The empty row 4 stretches, so the four rows stay at the top of the page.
    simple->setRowStretch(4, 1);

    lblBeschreibung = named(new QLabel(fraExtended), "lblBeschreibung");
    txtBeschreibung = multiLine(fraExtended, "txtBeschreibung");
    lblStichworte = named(new QLabel(fraExtended), "lblStichworte");
    txtStichworte = multiLine(fraExtended, "txtStichworte");
    lblBeschreibung->setBuddy(txtBeschreibung);
    lblStichworte->setBuddy(txtStichworte);
    auto* extended = new QVBoxLayout(fraExtended);
    extended->addWidget(lblBeschreibung);
    extended->addWidget(txtBeschreibung);
    extended->addWidget(lblStichworte);
    extended->addWidget(txtStichworte);
    extended->addStretch();

    lblBezAdded = named(new QLabel(fraInfos), "lblBezAdded");
    lblAdded = valueLabel(fraInfos, "lblAdded");
    lblBezEdited = named(new QLabel(fraInfos), "lblBezEdited");
    lblEdited = valueLabel(fraInfos, "lblEdited");
    lblBezLastAccess = named(new QLabel(fraInfos), "lblBezLastAccess");
    lblLastAccess = valueLabel(fraInfos, "lblLastAccess");
    lblBezLastCheck = named(new QLabel(fraInfos), "lblBezLastCheck");
    lblLastCheck = valueLabel(fraInfos, "lblLastCheck");
    lblBezHTTPStatus = named(new QLabel(fraInfos), "lblBezHTTPStatus");
    lblHTTPStatus = valueLabel(fraInfos, "lblHTTPStatus");
    lblBezLastModified = named(new QLabel(fraInfos), "lblBezLastModified");
    lblLastModified = valueLabel(fraInfos, "lblLastModified");
    auto* infos = new QGridLayout(fraInfos);
    // Caption and value pairs in display order. After the loop, row is 6, which is the empty row
    // that takes the stretch.
    const std::pair<QLabel*, QLabel*> pairs[] = {
        {lblBezAdded, lblAdded},         {lblBezEdited, lblEdited},         {lblBezLastAccess, lblLastAccess},
        {lblBezLastCheck, lblLastCheck}, {lblBezHTTPStatus, lblHTTPStatus}, {lblBezLastModified, lblLastModified}};
    int row = 0;
    for (const auto& [caption, value] : pairs) {
        infos->addWidget(caption, row, 0);
        infos->addWidget(value, row, 1);
        ++row;
    }
    infos->setColumnStretch(1, 1);
    infos->setRowStretch(row, 1);
    infos->setHorizontalSpacing(16);

    tabProperties->addTab(fraSimple, QStringLiteral("Einfach"));
    tabProperties->addTab(fraExtended, QStringLiteral("Erweitert"));
    tabProperties->addTab(fraInfos, QStringLiteral("Infos"));
    // Each tab carries a fixed name as data, independent of its translated caption.
    tabProperties->tabBar()->setTabData(0, QStringLiteral("simple"));
    tabProperties->tabBar()->setTabData(1, QStringLiteral("extended"));
    tabProperties->tabBar()->setTabData(2, QStringLiteral("infos"));

    cmdOK = named(new QPushButton(this), "cmdOK");
    // OK is the default button, so Enter in a line edit confirms. Cancel must not become the
    // default when it gets focus.
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdCancel = named(new QPushButton(this), "cmdCancel");
    cmdCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabProperties);
    layout->addLayout(buttons);
    // With SetFixedSize, the dialog's size follows the layout's size hint and cannot be resized by
    // dragging.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmBookmarkEigenschaften::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmBookmarkEigenschaften::cmdCancel_Click);

    // The window sees these keys before any field does.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this, [this] { StepTab(1); });
    auto* previous = new QShortcut(this);
    previous->setKeys(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    connect(previous, &QShortcut::activated, this, [this] { StepTab(-1); });

    // The order in which Tab visits widgets, across all three tabs. The tab bar comes last, so Tab
    // from Cancel reaches it, and the next Tab wraps back to the title.
    m_focusOrder = {txtTitle, txtURL,    cboBewertung,           txtKurzwort, txtBeschreibung, txtStichworte,
                    cmdOK,    cmdCancel, tabProperties->tabBar()};
    // Maps each field to its page. Buttons and the tab bar have no entry, so ShowTabOf leaves the
    // current tab alone when they get focus.
    for (QWidget* field : {static_cast<QWidget*>(txtTitle), static_cast<QWidget*>(txtURL),
                           static_cast<QWidget*>(cboBewertung), static_cast<QWidget*>(txtKurzwort)})
        m_pageOf.insert(field, fraSimple);
    m_pageOf.insert(txtBeschreibung, fraExtended);
    m_pageOf.insert(txtStichworte, fraExtended);
    // Every widget in the focus order gets the filter, because eventFilter handles Tab and focus
    // only for watched widgets.
    for (QWidget* w : std::as_const(m_focusOrder))
        w->installEventFilter(this);

    // InitLanguage must come before AddMnemonicsAcrossTabs, because the mnemonic keys are read
    // from the label texts. In the other order, no keys would be found.
    InitLanguage();
    AddMnemonicsAcrossTabs();
    tabProperties->setCurrentWidget(fraSimple);
    // adjustSize runs first so the dialog has its layout size before LoadPos places it.
    // setFixedSize then locks whatever size results.
    adjustSize();
    LoadPos(this, 0, 0, false);
    // Fixed size: window managers then offer no maximise either.
    setFixedSize(size());
}

// Saves the window position each time the dialog is destroyed; it is loaded again in the
// constructor.
frmBookmarkEigenschaften::~frmBookmarkEigenschaften() {
    SavePos(this);
}

void frmBookmarkEigenschaften::InitLanguage() {
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), kSection));
    lblTitle->setText(GetLanguageText(QStringLiteral("Title")));
    lblURL->setText(GetLanguageText(QStringLiteral("URL")));
    lblBewertung->setText(GetLanguageText(QStringLiteral("Rating")));
    // The ampersand makes K this label's mnemonic.
    lblKurzwort->setText(QStringLiteral("&Kurzwort"));
    lblBeschreibung->setText(GetLanguageText(QStringLiteral("Description")));
    lblStichworte->setText(GetLanguageText(QStringLiteral("KeywordsWithHint")));
    // Info captions are the language text with a colon appended.
    const auto caption = [](const char* key) { return GetLanguageText(QLatin1String(key)) + QLatin1Char(':'); };
    lblBezAdded->setText(caption("Created"));
    lblBezEdited->setText(caption("Edited"));
    lblBezLastAccess->setText(caption("LastVisited"));
    lblBezLastCheck->setText(caption("LastCheck"));
    lblBezHTTPStatus->setText(caption("HTTPCode"));
    lblBezLastModified->setText(QStringLiteral("Zuletzt geändert:"));
    cmdOK->setText(GetLanguageText(QStringLiteral("ButtonOK")));
    cmdCancel->setText(GetLanguageText(QStringLiteral("ButtonCancel")));
}

// A label's Alt key reaches its field only while the label's tab shows; these shortcuts, one
// on every other tab, bring the field's tab to the front first.
void frmBookmarkEigenschaften::AddMnemonicsAcrossTabs() {
    const std::pair<QLabel*, QWidget*> labels[] = {{lblTitle, txtTitle},
                                                   {lblURL, txtURL},
                                                   {lblBewertung, cboBewertung},
                                                   {lblKurzwort, txtKurzwort},
                                                   {lblBeschreibung, txtBeschreibung},
                                                   {lblStichworte, txtStichworte}};
    for (const auto& [label, field] : labels) {
        // QKeySequence::mnemonic gives the Alt key for the ampersand letter in the text, or an
        // empty sequence when there is none.
        const QKeySequence key = QKeySequence::mnemonic(label->text());
        if (key.isEmpty())
            continue;
        // One shortcut goes on each page except the field's own page, where the label's buddy
        // mnemonic already works.
        for (QWidget* page : {fraSimple, fraExtended, fraInfos}) {
            if (page == m_pageOf.value(field))
                continue;
            auto* shortcut = new QShortcut(key, page);
            // field = field copies the structured-binding name into the lambda, so each shortcut
            // keeps its own field pointer.
            connect(shortcut, &QShortcut::activated, this, [this, field = field] {
                ShowTabOf(field);
                field->setFocus(Qt::ShortcutFocusReason);
            });
        }
    }
}

QString frmBookmarkEigenschaften::DateText(const QDateTime& dat) {
    // The empty date of the record, and the zero date of files from the Windows program.
    if (clsBookmark::IsNoDate(dat) || dat.date() == QDate(1899, 12, 30))
        return QStringLiteral("-");
    return dat.toString(QStringLiteral("dd.MM.yyyy"));
}

void frmBookmarkEigenschaften::ShowProperties(long lngId) {
    // The id is stored before the read, so cmdOK_Click uses it even if the read below fails or
    // returns early.
    m_lngId = lngId;
    cErrors->Guard([&] {
        clsStore* store = MainStore();
        // Without an open database, the widgets keep whatever they showed before.
        if (!store || !store->db())
            return;
        const auto record = store->cDatabaseRead().GetBookmarkWithId(lngId);
        txtTitle->setText(record->strTitel());
        txtURL->setText(record->strURL());
        const int rating = record->intBewertung();
        // A rating outside the items (0 to count−1, here 0–4) leaves the box empty at index −1.
        // For example, 7 gives −1, and cmdOK_Click then keeps the stored rating.
        cboBewertung->setCurrentIndex(rating >= 0 && rating < cboBewertung->count() ? rating : -1);
        txtBeschreibung->setPlainText(record->strBeschreibung());
        txtStichworte->setPlainText(record->strStichworte());
        // Only an address can be opened by a keyword.
        txtKurzwort->setText(record->strKurzwort());
        lblKurzwort->setEnabled(!record->blnFolder());
        // A disabled keyword box is also skipped by Tab in eventFilter.
        txtKurzwort->setEnabled(!record->blnFolder());
        lblAdded->setText(DateText(record->datAdded()));
        lblEdited->setText(DateText(record->datEdited()));
        lblLastAccess->setText(DateText(record->datLastAccess()));
        lblLastCheck->setText(DateText(record->datLastCheck()));
        // The status is shown as a number even when it is 0.
        lblHTTPStatus->setText(QString::number(record->lngHTTPStatus()));
        lblLastModified->setText(DateText(record->datLastModified()));
    });
}

void frmBookmarkEigenschaften::cmdOK_Click() {
    // An entry without a title cannot be seen in the tree and is lost on every export.
    if (txtTitle->text().trimmed().isEmpty()) {
        cErrors->ErrorMsg(clsBaumstrukt::EmptyTitleText());
        // Tab 0 is the page with the title box, so the user sees the field that needs fixing.
        tabProperties->setCurrentIndex(0);
        txtTitle->setFocus();
        return;
    }
    // A save that fails keeps the dialog open with what was typed.
    const bool saved = cErrors->Guard([&] {
        clsStore* store = MainStore();
        if (!store || !store->db())
            return;
        const auto record = store->cDatabaseRead().GetBookmarkWithId(m_lngId);
        // A record read back with id 0 is not written.
        if (record->lngId() == 0)
            return;
        record->setStrTitel(txtTitle->text());
        record->setStrURL(txtURL->text());
        // An empty rating box (index −1) keeps the stored rating.
        if (cboBewertung->currentIndex() >= 0)
            record->setIntBewertung(cboBewertung->currentIndex());
        record->setStrBeschreibung(txtBeschreibung->toPlainText());
        record->setStrStichworte(txtStichworte->toPlainText());
        // The keyword is trimmed and saved for addresses only; a folder keeps its stored keyword.
        if (!record->blnFolder())
            record->setStrKurzwort(txtKurzwort->text().trimmed());
        record->Save();

        // tree is a callable that may be unset; it is checked before it is called.
        ctlBaumstruktur* tree = MainWindow().tree ? MainWindow().tree() : nullptr;
        if (!tree)
            return;
        const QString key = record->strKey();
        if (tree->HasNode(key)) {
            tree->SetNodeText(key, record->strTitel());
            tree->Core().PlaceNode(key);
            const int rating = record->intBewertung();
            // Ratings 0–4 with highlighting turned on get their colour. Any other case resets the
            // colour, so a changed rating does not keep the old colour.
            if (rating >= 0 && rating <= 4 && cSettings->blnHiglightOnRating(rating))
                tree->SetNodeColor(key, cSettings->lngHiglightOnRating(rating));
            else
                tree->ResetNodeColor(key);
        }
        // The main window's copy of this entry would otherwise write the old values back the
        // next time it is saved; a copy with unsaved edits of its own is left to its question.
        const clsBookmark* shown = tree->lkhSelectedBookmark();
        // The node is clicked again only when the shown record, the selection and this entry all
        // match and the shown copy has no unsaved changes.
        if (shown && shown->lngId() == m_lngId && tree->SelectedId() == m_lngId && !shown->Changed())
            tree->CallNodeClick();
    });
    if (saved)
        accept();
}

void frmBookmarkEigenschaften::cmdCancel_Click() {
    reject();
}

// Adding count keeps the sum from going negative. For example, with 3 tabs, current 0 and step −1:
// (0 − 1 + 3) % 3 = 2, the last tab.
void frmBookmarkEigenschaften::StepTab(int intStep) {
    const int count = tabProperties->count();
    tabProperties->setCurrentIndex((tabProperties->currentIndex() + intStep + count) % count);
}

// A widget with no page in m_pageOf gives null, and the current tab stays.
void frmBookmarkEigenschaften::ShowTabOf(QWidget* field) {
    if (QWidget* page = m_pageOf.value(field))
        tabProperties->setCurrentWidget(page);
}

bool frmBookmarkEigenschaften::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn && widget) {
        ShowTabOf(widget);
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            SelectAllText(line);
        else if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
            QTimer::singleShot(0, text, [text] { text->selectAll(); });
    } else if (event->type() == QEvent::KeyPress && widget) {
        // Tab walks through the fields of all tabs, bringing each field's tab to the front.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Ctrl+Tab and Alt+Tab are left alone, so the tab-switch shortcuts and the system still
        // get them.
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const qsizetype i = m_focusOrder.indexOf(widget);
            if (i >= 0) {
                // Backtab, or Tab with Shift held, moves backwards.
                const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
                const qsizetype n = m_focusOrder.size();
                // A field that does not apply to the entry (a folder's keyword) is passed over.
                qsizetype next = i;
                do
                    next = (next + (back ? n - 1 : 1)) % n;
                while (next != i && !m_focusOrder.at(next)->isEnabled());
                QWidget* target = m_focusOrder.at(next);
                ShowTabOf(target);
                target->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                // Returning true consumes the key, so Qt's own focus chain does not move focus a
                // second time.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
