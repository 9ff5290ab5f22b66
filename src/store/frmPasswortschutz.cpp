/*
 * Builds a password dialog with three masked fields. On OK it checks that the two new entries
 * match and that the old one equals the open store's password. It then closes the store, rewrites
 * the password in the file through ChangeStorePassword and reopens the file with the new password.
 * The constructor disables the old-password field when the store has no password, and it is paired
 * with SavePos in the destructor. The Cancel button, Esc and closing the window all go through
 * cmdAbbrechen_Click, which sets Cancel and clears the fields.
 */
#include "store/frmPasswortschutz.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsDatabaseBase.h"
#include "store/clsStore.h"
#include "store/modStoreMaintenance.h"
#include "tree/gui/modMainWindow.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Section under which GetLanguageText looks up this dialog's own texts; the button captions use
// the default section.
const QString kSection = QStringLiteral("frmPasswortschutz");

// Returns the main store only when it has a database open, so a closed store is treated like no
// store at all.
clsStore* OpenStore() {
    clsStore* store = MainStore();
    return store && store->db() ? store : nullptr;
}
} // namespace

frmPasswortschutz::frmPasswortschutz(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPasswortschutz"));

    // Each field masks its input and holds at most 20 characters. It is wide enough for about 24
    // average characters and reports its events to this dialog's eventFilter.
    const auto box = [this](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QLatin1String(name));
        b->setEchoMode(QLineEdit::Password);
        b->setMaxLength(20);
        b->setMinimumWidth(b->fontMetrics().averageCharWidth() * 24);
        b->installEventFilter(this);
        return b;
    };
    // The buddy lets a mnemonic in the label's text move focus to its field.
    const auto label = [this](const char* name, QLineEdit* buddy) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    txtAltesPW = box("txtAltesPW");
    txtNeuesPW1 = box("txtNeuesPW1");
    txtNeuesPW2 = box("txtNeuesPW2");
    lblAltesPW = label("lblAltesPW", txtAltesPW);
    lblNeuesPW1 = label("lblNeuesPW1", txtNeuesPW1);
    lblNeuesPW2 = label("lblNeuesPW2", txtNeuesPW2);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdAbbrechen = new QPushButton(this);
    cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));
    // Cancel never takes over as default when it gets focus, so Enter keeps pressing OK.
    cmdAbbrechen->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lblAltesPW, 0, 0);
    grid->addWidget(txtAltesPW, 0, 1);
    grid->addWidget(lblNeuesPW1, 1, 0);
    grid->addWidget(txtNeuesPW1, 1, 1);
    grid->addWidget(lblNeuesPW2, 2, 0);
    grid->addWidget(txtNeuesPW2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The dialog keeps the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmPasswortschutz::cmdOK_Click);
    connect(cmdAbbrechen, &QPushButton::clicked, this, &frmPasswortschutz::cmdAbbrechen_Click);

    // Texts are set before adjustSize so that the size fits the translated captions.
    InitLanguage();
    // Without a password there is no old one to give.
    const clsStore* store = OpenStore();
    // False both when no store is open and when the store's password is empty.
    const bool protectedStore = store && !MainStore()->cDatabaseBase().strPassword().isEmpty();
    lblAltesPW->setEnabled(protectedStore);
    txtAltesPW->setEnabled(protectedStore);
    (protectedStore ? txtAltesPW : txtNeuesPW1)->setFocus();

    adjustSize();
    LoadPos(this, 0, 0, true);
}

frmPasswortschutz::~frmPasswortschutz() {
    SavePos(this);
}

void frmPasswortschutz::InitLanguage() {
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), kSection));
    lblAltesPW->setText(GetLanguageText(QStringLiteral("OldPassword"), kSection));
    lblNeuesPW1->setText(GetLanguageText(QStringLiteral("NewPassword"), kSection));
    lblNeuesPW2->setText(GetLanguageText(QStringLiteral("Repeat"), kSection));
    cmdOK->setText(GetLanguageText(QStringLiteral("ButtonOK")));
    cmdAbbrechen->setText(GetLanguageText(QStringLiteral("ButtonCancel")));
}

void frmPasswortschutz::cmdOK_Click() {
    // Both fields empty counts as a match, which removes the password.
    if (txtNeuesPW1->text() != txtNeuesPW2->text()) {
        cErrors->Warning(GetLanguageText(QStringLiteral("RepeatHint"), kSection));
        txtNeuesPW2->setFocus();
        return;
    }
    clsStore* store = OpenStore();
    if (!store) {
        // The store was closed by an earlier attempt that could not open it exclusively.
        close();
        return;
    }
    const QString strFilename = store->cDatabaseBase().strFilename();
    const QString strOld = store->cDatabaseBase().strPassword();
    // For an unprotected store the old field is disabled and empty, and strOld is empty, so this
    // check passes.
    if (txtAltesPW->text() != strOld) {
        cErrors->ErrorMsg(GetLanguageText(QStringLiteral("WrongPassword"), kSection));
        txtAltesPW->setFocus();
        return;
    }
    const QString strNew = txtNeuesPW1->text();

    // The file must be closed here because ChangeStorePassword opens it exclusively. The main
    // window's closeDB is used when it is set.
    MainWindowAccess& main = MainWindow();
    if (main.closeDB)
        main.closeDB();
    else
        store->cDatabaseBase().CloseDB();

    // A failure has shown its message; the store stays closed and the file as it was.
    if (ChangeStorePassword(strFilename, strOld, strNew) != PasswordChange::Done)
        return;

    // Reopens with strNew, since the file now carries the new password.
    cErrors->Guard([&] {
        if (main.loadDatabase)
            main.loadDatabase(strFilename, strNew);
        else if (clsStore* mainStore = MainStore())
            mainStore->cDatabaseBase().OpenDB(strFilename, strNew, false);
    });
    // Cleared so that no password text stays in the widgets after the dialog closes.
    txtAltesPW->clear();
    txtNeuesPW1->clear();
    txtNeuesPW2->clear();
    accept();
}

void frmPasswortschutz::cmdAbbrechen_Click() {
    // Lets the caller of exec() tell a cancel apart.
    Cancel = true;
    txtAltesPW->clear();
    txtNeuesPW1->clear();
    txtNeuesPW2->clear();
    // Calls the base class directly, because this class's reject() calls back into this method and
    // would recurse.
    QDialog::reject();
}

void frmPasswortschutz::reject() {
    cmdAbbrechen_Click();
}

bool frmPasswortschutz::eventFilter(QObject* watched, QEvent* event) {
    // Only the three fields install this filter. The event is passed on, so focus still moves
    // normally.
    if (event->type() == QEvent::FocusIn)
        SelectAllText(qobject_cast<QLineEdit*>(watched));
    return QDialog::eventFilter(watched, event);
}
