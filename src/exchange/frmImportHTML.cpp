/*
 * Implements a dialog that imports bookmarks from an HTML page, read either from a local file or
 * from a URL fetched first. The constructor restores the file name or URL and the local/Internet
 * choice. SaveValues writes them back from both Close and done. Run downloads the page when the
 * Internet option is chosen, checks the target folder and passes the name and the body to
 * cImport->HTML. While a download waits, m_downloadLoop points at the local wait object. That
 * pointer turns Close and done into cancel requests and makes Run return at once, so only one
 * download runs and the dialog cannot close under it.
 */
#include "exchange/frmImportHTML.h"

#include "core/clsErrors.h"
#include "core/clsWait.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "exchange/clsImport.h"
#include "exchange/gui/modExchangeGui.h"
#include "net/clsHTTP.h"
#include "tree/ctlBaumstruktur.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
const QString kSection = QStringLiteral("inEx");
const QString kForm = QStringLiteral("frmImportHTML");
} // namespace

frmImportHTML::frmImportHTML(QWidget* parent) : QDialog(parent) {
    setObjectName(kForm);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), kForm));

    optLokaleDatei = new QRadioButton(GetLanguageText(QStringLiteral("Local"), kForm), this);
    optLokaleDatei->setObjectName(QStringLiteral("optLokaleDatei"));
    optInternet = new QRadioButton(GetLanguageText(QStringLiteral("Internet"), kForm), this);
    optInternet->setObjectName(QStringLiteral("optInternet"));
    lblImportFrom = new QLabel(GetLanguageText(QStringLiteral("ImportFromFile")), this);
    lblImportFrom->setObjectName(QStringLiteral("lblImportFrom"));
    txtFilename = new QLineEdit(this);
    txtFilename->setObjectName(QStringLiteral("txtFilename"));
    txtFilename->installEventFilter(this);
    lblImportFrom->setBuddy(txtFilename);
    cmdDurchsuchen = new QPushButton(QStringLiteral("..."), this);
    cmdDurchsuchen->setObjectName(QStringLiteral("cmdDurchsuchen"));
    cmdDurchsuchen->setAutoDefault(false);
    cmdDurchsuchen->setFixedWidth(cmdDurchsuchen->sizeHint().height() + 8);
    lblImportTo = new QLabel(GetLanguageText(QStringLiteral("ImportTo")), this);
    lblImportTo->setObjectName(QStringLiteral("lblImportTo"));
    ctlBaumstruktur = new ::ctlBaumstruktur(this);
    ctlBaumstruktur->setObjectName(QStringLiteral("ctlBaumstruktur"));
    lblImportTo->setBuddy(ctlBaumstruktur);
    cmdSchliessen = new QPushButton(GetLanguageText(QStringLiteral("ButtonClose")), this);
    cmdSchliessen->setObjectName(QStringLiteral("cmdSchliessen"));
    cmdSchliessen->setAutoDefault(false);
    cmdImport = new QPushButton(GetLanguageText(QStringLiteral("ButtonImport")), this);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdImport->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(lblImportFrom);
    top->addStretch();
    top->addWidget(optLokaleDatei);
    top->addWidget(optInternet);
    auto* grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(txtFilename, 1, 0);
    grid->addWidget(cmdDurchsuchen, 1, 1);
    grid->addWidget(lblImportTo, 2, 0, 1, 2);
    grid->addWidget(ctlBaumstruktur, 3, 0, 1, 2);
    grid->setRowStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSchliessen);
    buttons->addWidget(cmdImport);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(cmdDurchsuchen, &QPushButton::clicked, this, &frmImportHTML::Browse);
    connect(cmdImport, &QPushButton::clicked, this, &frmImportHTML::Run);
    // Close goes through its own slot rather than reject, so it can cancel a running download.
    connect(cmdSchliessen, &QPushButton::clicked, this, &frmImportHTML::Close);

    resize(440, 420);
    LoadPos(this, 406 * 15, 234 * 15);
    txtFilename->setText(GetSetting(kSection, QStringLiteral("htmlIn")));
    const bool local =
        GetSetting(kSection, QStringLiteral("htmlLocal"), QStringLiteral("True")) != QLatin1String("False");
    (local ? optLokaleDatei : optInternet)->setChecked(true);
    PrepareStoreTree(ctlBaumstruktur);
    RunOnEnter(ctlBaumstruktur, cmdImport);
}

// On Close this runs twice, once directly and again when reject reaches done.
void frmImportHTML::SaveValues() {
    SettingsBatch batch;
    SaveSetting(kSection, QStringLiteral("htmlIn"), txtFilename->text());
    SaveSetting(kSection, QStringLiteral("htmlLocal"),
                optLokaleDatei->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void frmImportHTML::Close() {
    // While a page is fetched, the button stops the download instead of closing the window.
    if (m_downloadLoop) {
        m_blnCancelled = true;
        m_downloadLoop->Cancel();
        return;
    }
    SaveValues();
    reject();
}

void frmImportHTML::done(int result) {
    // Escape and other closing routes end here. During a download they only cancel it and leave
    // the dialog open; Run then returns without importing.
    if (m_downloadLoop) {
        m_blnCancelled = true;
        m_downloadLoop->Cancel();
        return;
    }
    SavePos(this);
    SaveValues();
    QDialog::done(result);
}

bool frmImportHTML::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtFilename && event->type() == QEvent::FocusIn)
        SelectAllText(txtFilename);
    return QDialog::eventFilter(watched, event);
}

void frmImportHTML::Browse() {
    FileDialogRequest request;
    request.strCaption = windowTitle();
    request.strFilter = GetLanguageText(QStringLiteral("FilterHTML"));
    request.strFile = txtFilename->text();
    const QString chosen = ShowFileDialog(this, request);
    if (chosen.isEmpty())
        return;
    txtFilename->setText(chosen);
    // Choosing a file implies the local source, so the radio button follows the choice.
    optLokaleDatei->setChecked(true);
}

std::optional<QString> frmImportHTML::Download(const QString& strURL) {
    clsHTTP http;
    clsWait wait;
    // Connected before the request starts, so that a finish signal cannot be missed.
    connect(&http, &clsHTTP::Finished, &wait, &clsWait::Finish);
    m_blnCancelled = false;
    http.Download(strURL);
    clsWait::Result result = clsWait::Done;
    // If the request is no longer busy right after Download, the loop is skipped and the result
    // stays Done.
    if (http.blnBusy()) {
        m_downloadLoop = &wait;
        cmdImport->setEnabled(false);
        // The limit is multiplied in qint64 to get milliseconds. The Import button is disabled
        // meanwhile as a second guard against starting again.
        result = wait.Run(qint64(kDownloadLimitSeconds) * 1000);
        m_downloadLoop = nullptr;
        cmdImport->setEnabled(true);
    }
    // Cancelled by the user, or because the program is closing: nothing is imported.
    if (m_blnCancelled || result == clsWait::Cancelled)
        return std::nullopt;
    // A download cut off by the time limit counts as an empty page.
    return result == clsWait::TimedOut ? QString() : http.strBody;
}

void frmImportHTML::Run() {
    // A click that arrives while a download is still waiting is ignored, since the wait loop still
    // handles events.
    if (m_downloadLoop)
        return;
    clsSanduhr hourglass;
    QString body;
    if (optInternet->isChecked()) {
        // The download comes before the folder check, so a missing folder is reported only after
        // the page has been fetched.
        const std::optional<QString> page = Download(txtFilename->text().trimmed());
        if (!page)
            return;
        body = *page;
    }
    // body stays empty for the local-file choice; the file name is passed to cImport->HTML in both
    // cases.
    const long folder = ctlBaumstruktur->SelectedFolder(false);
    if (folder == 0) {
        cErrors->ErrorMsg(QStringLiteral("Bitte geben Sie an, in welchen Ordner importiert werden soll."));
        ctlBaumstruktur->setFocus();
        return;
    }
    bool ok = false;
    // ok is set only by a completed guarded call, and only true leads to FinishExchange.
    cErrors->Guard([&] { ok = cImport->HTML(txtFilename->text(), folder, body); });
    if (ok)
        FinishExchange(this, true, ctlBaumstruktur);
}
