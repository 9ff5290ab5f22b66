/*
 * Lists the bookmarks from the Favoriten table whose datLastModified is later than midnight N days
 * back, with N taken from the day box. The constructor builds the widgets and fills the list once
 * with the default 7. It then connects the box and loads the saved day count. txtModifiedIn_Change
 * turns the box into a positive integer before FillList queries the store. The day count and the
 * window position are saved by closeEvent, or by the destructor when no close event came.
 */
#include "net/frmModifiedDocuments.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("miscSavedSettings");
const QString kKey = QStringLiteral("modified_day");

// Reads an optional sign and then ASCII digits, stopping at the first other character. For
// example, " 12abc" gives 12, "-3" gives -3 and "abc" gives 0. Digits stop being added once n
// reaches 10000000, so the result stays below about 10^8 and long cannot overflow.
long leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        negative = t.at(i++) == QLatin1Char('-');
    long n = 0;
    for (; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128 && n < 10000000; ++i)
        n = n * 10 + (t.at(i).unicode() - '0');
    return negative ? -n : n;
}
} // namespace

frmModifiedDocuments::frmModifiedDocuments(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmModifiedDocuments"));
    setWindowTitle(QStringLiteral("Geänderte Dokumente"));
    lblBezIntro = new QLabel(
        QStringLiteral("Dieser Dialog zeigt die Dokumente an, welche auf dem Server in letzter Zeit geändert wurden."),
        this);
    lblBezIntro->setObjectName(QStringLiteral("lblBezIntro"));
    lblBezIntro->setWordWrap(true);
    lblBez1 = new QLabel(QStringLiteral("Geändert in den letzten"), this);
    lblBez1->setObjectName(QStringLiteral("lblBez1"));
    txtModifiedIn = new QLineEdit(QStringLiteral("7"), this);
    txtModifiedIn->setObjectName(QStringLiteral("txtModifiedIn"));
    txtModifiedIn->setFixedWidth(50);
    txtModifiedIn->installEventFilter(this);
    lblBez2 = new QLabel(QStringLiteral("Tagen"), this);
    lblBez2->setObjectName(QStringLiteral("lblBez2"));
    lstEntries = new QTreeWidget(this);
    lstEntries->setObjectName(QStringLiteral("lstEntries"));
    lstEntries->setRootIsDecorated(false);
    lstEntries->setHeaderLabels({QStringLiteral("Titel"), QStringLiteral("URL"), QStringLiteral("Zuletzt geändert")});
    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);

    auto* days = new QHBoxLayout;
    days->addWidget(lblBez1);
    days->addWidget(txtModifiedIn);
    days->addWidget(lblBez2);
    days->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblBezIntro);
    layout->addLayout(days);
    layout->addWidget(lstEntries, 1);
    layout->addLayout(buttons);

    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    resize(520, 380);
    LoadPos(this, 6570, 4680);

    // The list is filled before the connect, so the first fill uses "7". A saved value that
    // differs from it then refills the list through txtModifiedIn_Change when setText below
    // changes the text.
    FillList();
    connect(txtModifiedIn, &QLineEdit::textChanged, this, &frmModifiedDocuments::txtModifiedIn_Change);
    txtModifiedIn->setText(GetSetting(kSection, kKey, QStringLiteral("7")));
    cmdClose->setText(GetLanguageText(QStringLiteral("ButtonClose")));
}

frmModifiedDocuments::~frmModifiedDocuments() {
    // closeEvent sets m_saved, so the settings are written here only when the dialog is destroyed
    // without having been closed, and never twice.
    if (!m_saved) {
        SaveSetting(kSection, kKey, txtModifiedIn->text());
        SavePos(this);
    }
}

void frmModifiedDocuments::closeEvent(QCloseEvent* event) {
    m_saved = true;
    SaveSetting(kSection, kKey, txtModifiedIn->text());
    SavePos(this);
    event->accept();
}

bool frmModifiedDocuments::eventFilter(QObject* watched, QEvent* event) {
    // Selecting the whole text on focus lets a typed number replace the day count instead of being
    // added to it.
    if (watched == txtModifiedIn && event->type() == QEvent::FocusIn)
        SelectAllText(txtModifiedIn);
    return QDialog::eventFilter(watched, event);
}

void frmModifiedDocuments::txtModifiedIn_Change() {
    const long n = leadingNumber(txtModifiedIn->text());
    // For example, "12abc" becomes "12", and "0", "-5" or "" become "1". The corrected text passes
    // this check on the nested call, and that call fills the list.
    const QString wanted = n <= 0 ? QStringLiteral("1") : QString::number(n);
    if (txtModifiedIn->text() != wanted) {
        // Changing the text raises this again, which fills the list.
        txtModifiedIn->setText(wanted);
        if (n <= 0)
            txtModifiedIn->selectAll();
        return;
    }
    FillList();
}

void frmModifiedDocuments::FillList() {
    lstEntries->clear();
    // qMax keeps a direct FillList call at one day or more while the box still reads 0 or holds no
    // digits.
    const long days = qMax(1L, leadingNumber(txtModifiedIn->text()));
    clsStore* store = MainStore();
    bool any = false;
    if (store && store->db()) {
        // Midnight at the start of the day N days back.
        const QDateTime limit(QDate::currentDate().addDays(-days), QTime(0, 0));
        // The query and the row loop run inside cErrors->Guard, and the lambda captures by
        // reference, so any is set only for rows that were actually added.
        cErrors->Guard([&] {
            auto rs = store->db()->OpenRecordset(
                QStringLiteral("SELECT Titel,URL,datLastModified FROM Favoriten WHERE datLastModified>? "
                               "ORDER BY datLastModified DESC"),
                {DbDate(limit)});
            const QLocale locale;
            for (; !rs->EOF_(); rs->MoveNext()) {
                // Field 2 is datLastModified. When DbParseDate cannot read it, the raw field text
                // is shown instead of a short locale date.
                const QDateTime modified = DbParseDate(rs->Field(2));
                new QTreeWidgetItem(lstEntries,
                                    {rs->Text(QStringLiteral("Titel")), rs->Text(QStringLiteral("URL")),
                                     modified.isValid() ? locale.toString(modified.date(), QLocale::ShortFormat)
                                                        : rs->Field(2).toString()});
                any = true;
            }
        });
    }
    // With no open store, or with no matching rows, a single placeholder row is shown; columns are
    // auto-sized only for real rows.
    if (!any)
        new QTreeWidgetItem(lstEntries, {QStringLiteral("(keine Bookmarks gefunden)")});
    else
        AutosizeColumns(lstEntries);
}
