/*
 * Lets the user pick an .lkh file on an FTP server and download it. Connect creates the client,
 * which the browser owns, logs in and lists the start folder. ListFolder changes folder and fills
 * the list with folders and .lkh files. Open either enters a folder or downloads the chosen file,
 * then disconnects, accepts and emits StoreDownloaded with the connection data. ListFolder and
 * Open return at once without a client, so Connect must come first. The shared progress window
 * shows each connect and download, and on failure it shows the error text.
 */
#include "net/frmFTPBrowser.h"

#include "core/clsErrors.h"
#include "core/gui/modWindowsGui.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "net/FtpClient.h"
#include "net/FtpListing.h"
#include "net/frmFTPFlows.h"
#include "net/frmFTPProgress.h"
#include "net/modNetworkErrors.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Icons are read as files from the icons folder under ProgramDataFolder.
QIcon icon(const QString& name) { return QIcon(ProgramDataFolder() + QStringLiteral("icons/") + name); }
// Text of the placeholder row. Its key is empty, so Open ignores it.
const QString kNoStores = QStringLiteral("(Keine LKH-Files im aktuellen Ordner)");
} // namespace

frmFTPBrowser::frmFTPBrowser(frmFTPProgress* progress, QWidget* parent) : QDialog(parent), m_progress(progress) {
    setObjectName(QStringLiteral("frmFTPBrowser"));
    setWindowTitle(QStringLiteral("FTP Browser"));
    txtPath = new QLineEdit(this);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    lstFiles = new QTreeWidget(this);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setHeaderLabels({QStringLiteral("Dateiname")});
    lstFiles->setRootIsDecorated(false);
    cmdOpen = new QPushButton(QStringLiteral("Ö&ffnen"), this);
    cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    cmdOpen->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOpen);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtPath);
    layout->addWidget(lstFiles, 1);
    layout->addLayout(buttons);

    connect(txtPath, &QLineEdit::returnPressed, this, [this] { ListFolder(txtPath->text()); });
    connect(lstFiles, &QTreeWidget::itemDoubleClicked, this, [this] { Open(); });
    connect(cmdOpen, &QPushButton::clicked, this, &frmFTPBrowser::Open);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFTPBrowser::reject);
    resize(440, 320);
    LoadPos(this, 6345, 4500);
}

frmFTPBrowser::~frmFTPBrowser() {
    SavePos(this);
    Disconnect();
}

void frmFTPBrowser::hideEvent(QHideEvent* event) {
    SavePos(this);
    QDialog::hideEvent(event);
}

void frmFTPBrowser::reject() {
    // Cancel drops the session without a goodbye.
    if (m_ftp)
        m_ftp->Cancel();
    // With the client gone, later ListFolder or Open calls return at once.
    m_ftp.reset();
    QDialog::reject();
}

void frmFTPBrowser::Disconnect() {
    // Only a connected client gets a Disconnect, but the client is released in every case.
    if (m_ftp && m_ftp->blnConnected)
        m_ftp->Disconnect();
    m_ftp.reset();
}

bool frmFTPBrowser::Connect(const QString& strServer, int intPort, const QString& strPath, const QString& strUsername,
                            const QString& strPassword) {
    m_ftp = std::make_unique<FtpClient>();
    m_progress->SetClient(m_ftp.get());
    m_progress->show();
    QString server = strServer;
    server.remove(QRegularExpression(QStringLiteral("ftp://"), QRegularExpression::CaseInsensitiveOption));
    QString path = strPath;
    const qsizetype slash = server.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        path = server.mid(slash);
        server.truncate(slash);
    }
    if (path.trimmed().isEmpty())
        path = QStringLiteral("/");
    bool ok = false;
    {
        clsSanduhr busy;
        m_ftp->strServer = server;
        m_ftp->intPort = intPort;
        m_ftp->strUser = strUsername;
        m_ftp->strPassword = strPassword;
        m_ftp->Transfer = 0;
        ok = FtpRunTrusting(*m_ftp, [this] { return m_ftp->Connect(); });
        // The connect error is copied now, because ListFolder below makes further calls on the
        // client that may change its last error.
        m_lastErrorKind = m_ftp->LastErrorKind();
        m_lastError = m_ftp->strLastError;
        if (ok)
            ListFolder(path);
    }
    if (ok) {
        m_progress->hide();
        return true;
    }
    // On failure the browser is hidden. The progress window is left alone after a cancel, hidden
    // on a login error, and made to show the error text otherwise.
    hide();
    if (m_progress->blnCancel)
        return false;
    if (m_lastErrorKind == FtpErrorKind::Login) {
        // The caller asks for the login again at once: the log would only stand in the way.
        m_progress->hide();
        return false;
    }
    m_progress->ShowFailure(m_lastError);
    return false;
}

void frmFTPBrowser::ShowError(const QString& strCaption) {
    // Stays silent without a client, after the user cancelled in the progress window, or when the
    // client reports a cancelled operation. Otherwise it shows the client's last error under a
    // caption naming the step.
    if (!m_ftp || m_progress->blnCancel || m_ftp->LastErrorKind() == FtpErrorKind::Cancelled)
        return;
    PromptRequest request;
    request.strText = QStringLiteral("Es ist ein Fehler aufgetreten:\r\n") + ShownNetworkText(m_ftp->strLastError);
    request.strCaption = strCaption;
    request.icon = PromptIcon::Critical;
    cErrors->Message(request);
}

void frmFTPBrowser::ListFolder(const QString& strPath) {
    if (!m_ftp)
        return;
    if (!strPath.isEmpty()) {
        // A folder the server does not have leaves the current one; the user reads why.
        m_ftp->SetCurDir(strPath);
        if (m_ftp->LastErrorKind() != FtpErrorKind::None)
            ShowError(QStringLiteral("Ordner wechseln (CWD)"));
    }
    // Example: a current folder "/pub" is shown as "/pub/", and its ".." row gets the key
    // "/pub/..". The root "/" has length 1 and gets no ".." row.
    QString folder = m_ftp->CurDir();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    txtPath->setText(folder);
    clsSanduhr busy;
    lstFiles->clear();
    const QString listing = m_ftp->Dir();
    // An empty listing is only an error when the client reports one. An empty folder without an
    // error just gets the placeholder row.
    if (listing.isEmpty() && m_ftp->LastErrorKind() != FtpErrorKind::None)
        ShowError(QStringLiteral("Ordner auflisten (LIST)"));
    QSet<QString> keys;
    auto addRow = [&](const QString& key, const QString& text, bool blnFolder) {
        // Entries with a key already listed are skipped, so a name the server lists twice shows
        // once.
        if (!key.isEmpty() && keys.contains(key))
            return;
        keys.insert(key);
        auto* item = new QTreeWidgetItem(lstFiles, {text});
        item->setIcon(0, icon(blnFolder ? QStringLiteral("folder_c.png") : QStringLiteral("linkhort.png")));
        item->setData(0, Qt::UserRole, key);
        item->setData(0, Qt::UserRole + 1, blnFolder ? QStringLiteral("dir") : QStringLiteral("lkh_file"));
    };
    if (folder.size() > 2)
        addRow(folder + QStringLiteral(".."), QStringLiteral(".."), true);
    bool stores = false;
    // Only folders and files ending in .lkh, in any case, are listed. Other files are left out.
    for (const FtpListEntry& entry : ParseFtpListing(listing)) {
        if (entry.blnFolder) {
            addRow(folder + entry.strName, entry.strName, true);
        } else if (entry.strName.endsWith(QLatin1String(".lkh"), Qt::CaseInsensitive)) {
            addRow(folder + entry.strName, entry.strName, false);
            stores = true;
        }
    }
    if (!stores) {
        auto* item = new QTreeWidgetItem(lstFiles, {kNoStores});
        item->setIcon(0, icon(QStringLiteral("linkhort.png")));
        item->setData(0, Qt::UserRole, QString());
    }
    AutosizeColumns(lstFiles);
}

// Locks the list, the path box and Open while a download runs.
void frmFTPBrowser::SetEnabled(bool blnEnabled) {
    lstFiles->setEnabled(blnEnabled);
    txtPath->setEnabled(blnEnabled);
    cmdOpen->setEnabled(blnEnabled);
}

void frmFTPBrowser::Open() {
    QTreeWidgetItem* item = lstFiles->currentItem();
    if (!item || !m_ftp)
        return;
    const QString key = item->data(0, Qt::UserRole).toString();
    const QString tag = item->data(0, Qt::UserRole + 1).toString();
    if (tag == QLatin1String("dir")) {
        // Folder rows, including "..", change into the folder given by their key.
        ListFolder(key);
        return;
    }
    if (key.isEmpty())
        return;
    // The browser stays in its exec() behind the log: hiding it would end that exec, and after a
    // failure there would be no browser to come back to. The log comes up modal above it, so
    // that its Cancel is not blocked by the browser.
    m_progress->SetClient(m_ftp.get());
    m_progress->setModal(true);
    m_progress->show();
    SetEnabled(false);
    m_ftp->Transfer = 0;
    bool ok = false;
    {
        clsSanduhr busy;
        // The file goes to FtpPartialCopyPath. On failure or cancel it is removed below.
        ok = FtpRunTrusting(*m_ftp, [&] { return m_ftp->GetFile(key, FtpPartialCopyPath()); });
    }
    SetEnabled(true);
    if (ok) {
        m_progress->hide();
        FtpClient& c = *m_ftp;
        // The connection data is copied before Disconnect releases the client, since the signal is
        // sent afterwards.
        const QString server = c.strServer, user = c.strUser, password = c.strPassword;
        const int port = c.intPort;
        // The listing's paths are absolute; below the login folder the address names the file
        // relative to it, which reaches it just as well and reads shorter.
        const QString remote = c.AddressPath(key);
        Disconnect();
        accept();
        Q_EMIT StoreDownloaded(server, port, remote, user, password);
        return;
    }
    QFile::remove(FtpPartialCopyPath());
    if (m_progress->blnCancel) {
        // A cancelled download drops the client and ends the dialog as rejected, without an error
        // message.
        m_ftp.reset();
        QDialog::reject();
        return;
    }
    ShowError(QStringLiteral("Datei vom Server laden (GET)"));
    // The log is read first; then the browser is back for another choice.
    m_progress->ShowFailure(m_ftp->strLastError);
    m_progress->exec();
    show();
}
