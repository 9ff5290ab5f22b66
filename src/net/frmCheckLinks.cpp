/*
 * A dialog that sets up and runs a link check of one bookmark folder. It loads its options from
 * the "chkLinks" settings section and checks the chosen folders on Start. It then hands the
 * numbers and flags to a fresh clsCheckLinks and turns that object's Progress reports into the
 * progress bar, the status line, the log window, the details list and per-kind counters. Folder
 * choices are held as ids in a "tag" property of their read-only boxes and read back with TagOf.
 * Whether a check is running is read from the disabled Start button, which SetRunning toggles.
 */
#include "net/frmCheckLinks.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "net/clsCheckLinks.h"
#include "net/clsHTTP.h"
#include "net/frmCheckLinksDetails.h"
#include "net/frmCheckLinksLog.h"
#include "net/frmCheckLinksStats.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseRead.h"
#include "store/clsStore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("chkLinks");
const char* const kTag = "tag";

// Reads an optional sign and then ASCII digits from the trimmed text, ignoring whatever follows. "
// 12ab" gives 12, "-3" gives -3, and "x" gives 0 with hasNumber false. Digits stop being taken
// once n reaches 100000000, so the result stays below 10^9 and fits a long.
long leadingNumber(const QString& text, bool* hasNumber = nullptr) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    long n = 0;
    bool any = false;
    // isDigit alone would also accept digits of other scripts; the test below 128 keeps the loop
    // to 0 to 9.
    for (; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128 && n < 100000000; ++i) {
        n = n * 10 + (t.at(i).unicode() - '0');
        any = true;
    }
    if (hasNumber)
        *hasNumber = any;
    return negative ? -n : n;
}

// Returns null when no store or database is open, for ids of 0 or less, and when the returned
// record has id 0, which counts as not found.
std::unique_ptr<clsBookmark> entryWithId(long id) {
    clsStore* store = MainStore();
    if (!store || !store->db() || id <= 0)
        return nullptr;
    auto record = store->cDatabaseRead().GetBookmarkWithId(id);
    return record->lngId() == 0 ? nullptr : std::move(record);
}
} // namespace

frmCheckLinks::frmCheckLinks(long lngFolder, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCheckLinks"));
    // Closing does not delete the dialog, so it can be shown again with its state kept.
    setAttribute(Qt::WA_DeleteOnClose, false);

    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // Each line edit gets the dialog as its event filter, so that gaining focus selects its text
    // (see eventFilter).
    const auto box = [this](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QLatin1String(name));
        b->installEventFilter(this);
        return b;
    };
    const auto dots = [this](const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QStringLiteral("..."));
        return b;
    };
    const auto check = [this](const char* name) {
        auto* c = new QCheckBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    const auto line = [this](const char* name) {
        auto* f = new QFrame(this);
        f->setObjectName(QLatin1String(name));
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    };

    lblBezCheckFolder = label("lblBezCheckFolder");
    txtCheckFolder = box("txtCheckFolder");
    txtCheckFolder->setReadOnly(true);
    cmdCheckFolder = dots("cmdCheckFolder");
    chkCheckSubfolders = check("chkCheckSubfolders");
    linSeparator1 = line("linSeparator1");
    chkMoveInvalid = check("chkMoveInvalid");
    lblBezMoveTo = label("lblBezMoveTo");
    txtMoveTo = box("txtMoveTo");
    txtMoveTo->setReadOnly(true);
    cmdMoveTo = dots("cmdMoveTo");
    linSeparator2 = line("linSeparator2");
    lblBezAbfragen = label("lblBezAbfragen");
    txtThreads = box("txtThreads");
    // Two characters at most; txtThreads_Change then clamps the value to 1 to 20.
    txtThreads->setMaxLength(2);
    txtThreads->setFixedWidth(40);
    lblBezTimeout = label("lblBezTimeout");
    txtTimeout = box("txtTimeout");
    // Two characters at most; the timeout is not clamped anywhere in this dialog.
    txtTimeout->setMaxLength(2);
    txtTimeout->setFixedWidth(40);
    chkRedirects = check("chkRedirects");
    progCheck = new QProgressBar(this);
    progCheck->setObjectName(QStringLiteral("progCheck"));
    progCheck->setVisible(false);
    lblStat = label("lblStat");
    lblStat->setVisible(false);
    lblStat->setCursor(Qt::PointingHandCursor);
    // Clicking the status line toggles the log window through eventFilter.
    lblStat->installEventFilter(this);
    cmdStart = new QPushButton(this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setDefault(true);
    cmdSchliessen = new QPushButton(this);
    cmdSchliessen->setObjectName(QStringLiteral("cmdSchliessen"));

    auto* grid = new QGridLayout;
    grid->addWidget(lblBezCheckFolder, 0, 0);
    grid->addWidget(txtCheckFolder, 0, 1);
    grid->addWidget(cmdCheckFolder, 0, 2);
    grid->addWidget(chkCheckSubfolders, 1, 1, 1, 2);
    grid->addWidget(linSeparator1, 2, 0, 1, 3);
    grid->addWidget(chkMoveInvalid, 3, 0, 1, 3);
    grid->addWidget(lblBezMoveTo, 4, 0);
    grid->addWidget(txtMoveTo, 4, 1);
    grid->addWidget(cmdMoveTo, 4, 2);
    grid->addWidget(linSeparator2, 5, 0, 1, 3);
    auto* numbers = new QGridLayout;
    numbers->addWidget(lblBezAbfragen, 0, 0);
    numbers->addWidget(txtThreads, 0, 1);
    numbers->addWidget(lblBezTimeout, 1, 0);
    numbers->addWidget(txtTimeout, 1, 1);
    numbers->setColumnStretch(2, 1);
    grid->addLayout(numbers, 6, 0, 1, 3);
    grid->addWidget(chkRedirects, 7, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 260);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdSchliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(progCheck);
    layout->addWidget(lblStat);
    layout->addLayout(buttons);
    // With a fixed size constraint the window follows its layout, so it grows when the progress
    // bar and status line are shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdStart, &QPushButton::clicked, this, &frmCheckLinks::cmdStart_Click);
    connect(cmdSchliessen, &QPushButton::clicked, this, &frmCheckLinks::cmdSchliessen_Click);
    connect(cmdCheckFolder, &QToolButton::clicked, this, [this] {
        // SelectFolderInto may be unset, in which case the button does nothing.
        if (SelectFolderInto)
            SelectFolderInto(txtCheckFolder);
    });
    connect(cmdMoveTo, &QToolButton::clicked, this, [this] {
        if (SelectFolderInto)
            SelectFolderInto(txtMoveTo);
    });
    connect(chkMoveInvalid, &QCheckBox::toggled, this, &frmCheckLinks::chkMoveInvalid_Click);
    // textEdited fires only for edits by the user, so the setText inside txtThreads_Change does
    // not call it again.
    connect(txtThreads, &QLineEdit::textEdited, this, &frmCheckLinks::txtThreads_Change);

    // The log window exists from the start, hidden; the status line shows and hides it.
    m_log = new frmCheckLinksLog(this);
    m_stats = new frmCheckLinksStats(this);
    m_details = new frmCheckLinksDetails(this);
    connect(m_log, &frmCheckLinksLog::OpenURL, this, &frmCheckLinks::OpenURL);
    connect(m_stats, &frmCheckLinksStats::ShowDetails, this, [this] { m_details->exec(); });
    connect(m_details, &frmCheckLinksDetails::ExecuteBookmark, this, &frmCheckLinks::ExecuteBookmark);
    connect(m_details, &frmCheckLinksDetails::ShowBookmarkProperties, this, &frmCheckLinks::ShowBookmarkProperties);
    connect(m_details, &frmCheckLinksDetails::NeedToReloadStruct, this, &frmCheckLinks::NeedToReloadStruct);
    connect(m_details, &frmCheckLinksDetails::NodeStatus, this, &frmCheckLinks::NodeStatus);

    LoadPos(this, 0, 0, true);
    InitLanguage();
    // LoadSettings runs before SetRunning, and SetRunning's call of chkMoveInvalid_Click then
    // settles the move-to controls from the loaded checkbox.
    LoadSettings(lngFolder);
    SetRunning(false);
}

frmCheckLinks::~frmCheckLinks() {
    // Settings and position are saved here only if closeEvent has not already saved them.
    if (!m_closed) {
        m_closed = true;
        SaveSettings();
        SavePos(this);
    }
    delete m_check.data();
}

void frmCheckLinks::InitLanguage() {
    const QString sec = QStringLiteral("frmCheckLinks");
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), sec));
    lblBezCheckFolder->setText(GetLanguageText(QStringLiteral("LinksToCheck"), sec));
    chkCheckSubfolders->setText(GetLanguageText(QStringLiteral("IncludeSubfolders"), sec));
    chkMoveInvalid->setText(GetLanguageText(QStringLiteral("MoveInvalidBookmarks"), sec));
    lblBezMoveTo->setText(GetLanguageText(QStringLiteral("MoveTo"), sec));
    lblBezAbfragen->setText(GetLanguageText(QStringLiteral("ConcurrentThreads"), sec));
    lblBezTimeout->setText(GetLanguageText(QStringLiteral("Timeout"), sec));
    chkRedirects->setText(GetLanguageText(QStringLiteral("CorrectRedirects"), sec));
    cmdStart->setText(GetLanguageText(QStringLiteral("Start"), sec));
    cmdSchliessen->setText(GetLanguageText(QStringLiteral("ButtonClose")));
}

long frmCheckLinks::TagOf(const QLineEdit* box) {
    // A box without a tag or with a non-numeric tag gives 0, meaning that no folder is chosen.
    return box ? leadingNumber(box->property(kTag).toString()) : 0;
}

void frmCheckLinks::SetTag(QLineEdit* box, long lngId) {
    box->setProperty(kTag, QString::number(lngId));
}

// The id is kept only when a bookmark with it exists. Otherwise the tag becomes 0, and the move-to
// box shows a "no folder" text while the other box is cleared. Whether the entry is a folder is
// checked only on Start.
void frmCheckLinks::ShowFolder(QLineEdit* box, long lngId) {
    const auto entry = entryWithId(lngId);
    if (entry) {
        box->setText(entry->strTitel());
        SetTag(box, lngId);
    } else {
        SetTag(box, 0);
        if (box == txtMoveTo)
            box->setText(GetLanguageText(QStringLiteral("NoFolderSpecified"), QStringLiteral("frmCheckLinks")));
        else
            box->clear();
    }
}

void frmCheckLinks::LoadSettings(long lngFolder) {
    // Check boxes are stored as "1" or "0"; any other stored value reads as unchecked.
    chkCheckSubfolders->setChecked(GetSetting(kSection, QStringLiteral("CheckSubfolders"), QStringLiteral("0")) ==
                                   QLatin1String("1"));
    chkMoveInvalid->setChecked(GetSetting(kSection, QStringLiteral("MoveInvalid"), QStringLiteral("0")) ==
                               QLatin1String("1"));
    ShowFolder(txtMoveTo, leadingNumber(GetSetting(kSection, QStringLiteral("MoveTo"), QStringLiteral("0"))));
    txtThreads->setText(GetSetting(kSection, QStringLiteral("threads"), QStringLiteral("1")));
    // Called directly because setText raises no textEdited, so a stored "35" is shown as "20".
    txtThreads_Change();
    txtTimeout->setText(GetSetting(kSection, QStringLiteral("timeout"), QStringLiteral("60")));
    chkRedirects->setChecked(GetSetting(kSection, QStringLiteral("redirects"), QStringLiteral("0")) ==
                             QLatin1String("1"));
    ShowFolder(txtCheckFolder, lngFolder);
    // setChecked raises toggled only on a change, so the move-to controls are settled explicitly
    // here.
    chkMoveInvalid_Click();
}

void frmCheckLinks::SaveSettings() {
    SettingsBatch batch;
    const auto bit = [](const QCheckBox* c) { return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    SaveSetting(kSection, QStringLiteral("CheckSubfolders"), bit(chkCheckSubfolders));
    SaveSetting(kSection, QStringLiteral("MoveInvalid"), bit(chkMoveInvalid));
    SaveSetting(kSection, QStringLiteral("redirects"), bit(chkRedirects));
    // The move target is saved as its id, "0" when none is set; threads and timeout are saved as
    // their text.
    SaveSetting(kSection, QStringLiteral("MoveTo"), QString::number(TagOf(txtMoveTo)));
    SaveSetting(kSection, QStringLiteral("threads"), txtThreads->text());
    SaveSetting(kSection, QStringLiteral("timeout"), txtTimeout->text());
}

void frmCheckLinks::chkMoveInvalid_Click() {
    // The move-to controls are enabled only when the checkbox is on and no check is running.
    const bool on = chkMoveInvalid->isChecked() && !blnRunning();
    lblBezMoveTo->setEnabled(on);
    txtMoveTo->setEnabled(on);
    cmdMoveTo->setEnabled(on);
}

// Clamps the thread count to 1 to 20. "", "0" or "-4" become "1" and "25" becomes "20", each
// selected so that the next keystroke replaces it. "07" is rewritten as "7" and left unselected.
void frmCheckLinks::txtThreads_Change() {
    bool hasNumber = false;
    const long n = leadingNumber(txtThreads->text(), &hasNumber);
    QString wanted;
    bool select = false;
    if (n < 1) {
        wanted = QStringLiteral("1");
        select = true;
    } else if (n > 20) {
        wanted = QStringLiteral("20");
        select = true;
    } else {
        wanted = QString::number(n);
    }
    if (txtThreads->text() != wanted)
        txtThreads->setText(wanted);
    if (select)
        txtThreads->selectAll();
}

bool frmCheckLinks::blnRunning() const {
    // Start is disabled for exactly as long as a check runs, so its state serves as the running
    // flag.
    return !cmdStart->isEnabled();
}

void frmCheckLinks::SetRunning(bool blnRunning) {
    // The move-to controls are left to chkMoveInvalid_Click, and the close button stays enabled so
    // that it can cancel a run.
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblBezCheckFolder, txtCheckFolder, cmdCheckFolder, chkCheckSubfolders, chkMoveInvalid, lblBezAbfragen,
             txtThreads, lblBezTimeout, txtTimeout, chkRedirects, linSeparator1, linSeparator2, cmdStart})
        w->setEnabled(!blnRunning);
    chkMoveInvalid_Click();
    progCheck->setVisible(blnRunning);
    if (blnRunning) {
        // The bar stays at 0 of 1 until the first report sets the real total.
        progCheck->setMaximum(1);
        progCheck->setValue(0);
        lblStat->clear();
        lblStat->setVisible(true);
        // During a run the close button acts as a cancel button; its label here is fixed text
        // rather than taken from the language file.
        cmdSchliessen->setText(QStringLiteral("&Abbrechen"));
    } else {
        cmdSchliessen->setText(GetLanguageText(QStringLiteral("ButtonClose")));
    }
}

void frmCheckLinks::cmdStart_Click() {
    // Each run gets a new checker, and a previous one is released with deleteLater.
    if (m_check)
        m_check->deleteLater();
    m_check = new clsCheckLinks;
    connect(m_check, &clsCheckLinks::Progress, this, &frmCheckLinks::OnProgress);
    connect(m_check, &clsCheckLinks::NeedToReloadStruct, this, &frmCheckLinks::NeedToReloadStruct);

    // Each failed check below returns before SetRunning, so the dialog stays idle and the new
    // checker is left unused.
    const long folder = TagOf(txtCheckFolder);
    if (folder == 0) {
        cErrors->ErrorMsg(
            QStringLiteral("Geben Sie bitte an, aus welchem Ordner die Links kontrolliert werden sollen."));
        txtCheckFolder->setFocus();
        return;
    }
    const auto entry = entryWithId(folder);
    if (!entry || !entry->blnFolder()) {
        cErrors->ErrorMsg(QStringLiteral("Der Ordner, dessen Links kontrolliert werden sollen, existiert nicht."));
        txtCheckFolder->setFocus();
        return;
    }
    const long moveTo = TagOf(txtMoveTo);
    if (chkMoveInvalid->isChecked()) {
        if (moveTo == 0) {
            cErrors->ErrorMsg(QStringLiteral(
                "Sie haben keinen Ordner angegeben, in welchen die ungültigen Links verschoben werden sollen."));
            txtMoveTo->setFocus();
            return;
        }
        const auto target = entryWithId(moveTo);
        if (!target || !target->blnFolder()) {
            cErrors->ErrorMsg(QStringLiteral(
                "Der Ordner, in welchen die ungültigen Links verschoben werden sollen, existiert nicht."));
            txtMoveTo->setFocus();
            return;
        }
    }

    m_log->Clear();
    // One counter per link-status kind, filled by OnProgress and shown by ShowStats.
    m_counter.fill(0);
    m_details->Clear();

    // The timeout is passed unclamped, so an empty box gives 0.
    m_check->intThreads = int(leadingNumber(txtThreads->text()));
    m_check->intTimeout = int(leadingNumber(txtTimeout->text()));
    m_check->blnCheckSubfolders = chkCheckSubfolders->isChecked();
    m_check->blnMoveInvalid = chkMoveInvalid->isChecked();
    m_check->blnUpdateRedirects = chkRedirects->isChecked();
    m_check->lngMoveInvalidTo = moveTo;

    // SetRunning must come first: it clears lblStat, and OnProgress ignores reports that arrive
    // while no check is running.
    SetRunning(true);
    lblStat->setText(QStringLiteral("Überprüfung gestartet..."));
    cErrors->Guard([&] { m_check->CheckLinksInFolder(folder); });
}

void frmCheckLinks::cmdSchliessen_Click() {
    // While a check runs, Close stops it and returns the controls to idle without closing the
    // dialog.
    if (blnRunning()) {
        if (m_check)
            m_check->StopCheck();
        lblStat->setText(QStringLiteral("Überprüfung abgebrochen"));
        SetRunning(false);
        return;
    }
    close();
}

void frmCheckLinks::OnProgress(int intChecked, int intTotal, const QString& strURL, long lngStatus, long lngBookmarkId,
                               const QString& strStatusLine) {
    if (blnRunning()) {
        // Using the larger of the two numbers as the maximum keeps the value from ever exceeding
        // the maximum.
        progCheck->setMaximum(qMax(intTotal, intChecked));
        progCheck->setValue(intChecked);
        const LinkStatusKind kind = clsCheckLinksStatus::KindOf(lngStatus);
        // A redirect chain that never ended is a failure, though its status is below 400.
        QString verdict =
            lngStatus > 400 || kind == LinkStatusKind::Redirect ? QStringLiteral("Fehler") : QStringLiteral("OK");
        // The failures on the network and the links that were not fetched say what happened.
        if (clsCheckLinksStatus::IsNetworkFailure(lngStatus) || kind == LinkStatusKind::NotChecked)
            verdict = clsCheckLinksStatus::Text(lngStatus);
        m_log->AddLine(strURL + QStringLiteral(" (") + verdict + QLatin1Char(')'));
        lblStat->setText(QStringLiteral("%1 von %2 Links geprüft").arg(intChecked).arg(intTotal));
        if (!clsCheckLinksStatus::IsFine(lngStatus)) {
            QString title;
            if (const auto entry = entryWithId(lngBookmarkId))
                title = entry->strTitel();
            m_details->AddRow(lngBookmarkId, title, strURL, clsCheckLinksStatus::Text(lngStatus), strStatusLine);
        }
        // The kind's enum value is used as its index into m_counter.
        ++m_counter.at(size_t(kind));
    }
    // Reported even after a cancel, as the node key and whether it failed; for example, id 42 with
    // status 404 gives ("fi_42", true). Links that were not checked are not reported.
    if (lngStatus != clsCheckLinks::kStatusNotChecked)
        Q_EMIT NodeStatus(QStringLiteral("fi_%1").arg(lngBookmarkId), lngStatus > 400);
    // The blnRunning test lets the last report end the run only once, and never after a cancel.
    if (intChecked == intTotal && blnRunning()) {
        lblStat->setText(QStringLiteral("Überprüfung beendet"));
        SetRunning(false);
        // Shown after this report has returned to the event loop, not from inside it.
        QTimer::singleShot(0, this, [this, intTotal] { ShowStats(intTotal); });
    }
}

void frmCheckLinks::ShowStats(int intTotal) {
    m_stats->SetValues(intTotal, m_counter);
    m_stats->exec();
}

bool frmCheckLinks::eventFilter(QObject* watched, QEvent* event) {
    // Focus entering any filtered line edit selects its text; a click released on the status line
    // toggles the log and is consumed.
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            SelectAllText(box);
    } else if (watched == lblStat && event->type() == QEvent::MouseButtonRelease) {
        m_log->setVisible(!m_log->isVisible());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Escape goes through the close button's handler, so during a run it cancels the check instead of
// closing the dialog.
void frmCheckLinks::reject() {
    cmdSchliessen_Click();
}

void frmCheckLinks::closeEvent(QCloseEvent* event) {
    // m_closed makes the release, the saving and DialogClosed happen once, even though the
    // destructor checks the same flag; the close is always accepted.
    if (!m_closed) {
        m_closed = true;
        if (m_check)
            m_check->deleteLater();
        SavePos(this);
        SaveSettings();
        m_log->hide();
        Q_EMIT DialogClosed();
    }
    event->accept();
}
