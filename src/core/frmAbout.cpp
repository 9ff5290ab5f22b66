/*
 * Shows the About dialog: the program icon, its version, a link built from the update host
 * setting, and a table of the libraries in use with their versions and licences. The constructor
 * builds and fills everything once, and after that the dialog keeps no state of its own beyond its
 * child widgets. OK accepts the dialog. The window placement is loaded at construction and saved
 * again by the destructor.
 */
#include "core/frmAbout.h"

#include "core/gui/modWindowsGui.h"
#include "core/modFunctions.h"
#include "core/modProgramInfo.h"
#include "core/modSettingsStore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The program's web page: the update host, as an address only when it is a plain host name or
// an http(s) address (the setting is text anyone could have written).
QString WebPage() {
    // A blank or empty setting means there is no web page, and the constructor then hides the link
    // label.
    QString host = GetSetting(QStringLiteral("settings"), QStringLiteral("UpdateHost")).trimmed();
    if (host.isEmpty())
        return {};
    if (!host.contains(QLatin1String("://")))
        host = QStringLiteral("https://") + host;
    // StrictMode makes QUrl reject text it would otherwise repair, so malformed input turns out
    // invalid instead of being guessed at.
    const QUrl url(host, QUrl::StrictMode);
    // Only http and https with a non-empty host pass. Any other scheme, such as file, gives an
    // empty result.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url.toString();
}
} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Über Linkhort"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblIcon = new QLabel(this);
    lblIcon->setObjectName(QStringLiteral("lblIcon"));
    // A missing icon file gives a null pixmap, and the label then stays blank.
    lblIcon->setPixmap(QPixmap(ProgramDataFolder() + QStringLiteral("icons/linkhort-48.png")));
    lblIcon->setAlignment(Qt::AlignTop);
    lblProgram = new QLabel(this);
    lblProgram->setObjectName(QStringLiteral("lblProgram"));
    lblProgram->setTextFormat(Qt::RichText);
    // The version is HTML-escaped because the label renders rich text.
    lblProgram->setText(QStringLiteral("<b style=\"font-size:large\">Linkhort</b><br>Version %1<br>"
                                       "Lesezeichen verwalten, prüfen und weitergeben")
                            .arg(ProgramVersion().toHtmlEscaped()));
    lblWebPage = new QLabel(this);
    lblWebPage->setObjectName(QStringLiteral("lblWebPage"));
    const QString page = WebPage();
    // Without a usable page the label is hidden, so no empty row is left under the program text.
    if (!page.isEmpty()) {
        lblWebPage->setTextFormat(Qt::RichText);
        // Both the link target and the visible text are escaped. Clicks are handed to the
        // desktop's URL handler.
        lblWebPage->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(page.toHtmlEscaped(), page.toHtmlEscaped()));
        lblWebPage->setOpenExternalLinks(true);
    } else {
        lblWebPage->hide();
    }

    lstLibraries = new QTreeWidget(this);
    lstLibraries->setObjectName(QStringLiteral("lstLibraries"));
    lstLibraries->setHeaderLabels({QStringLiteral("Bibliothek"), QStringLiteral("Version"), QStringLiteral("Lizenz")});
    lstLibraries->setRootIsDecorated(false);
    lstLibraries->setSelectionMode(QAbstractItemView::NoSelection);
    lstLibraries->setFocusPolicy(Qt::NoFocus);
    // Each library gives one row. The list takes neither selection nor focus.
    for (const LibraryInfo& lib : LibrariesInUse())
        new QTreeWidgetItem(lstLibraries, {lib.strName, lib.strVersion, lib.strLicence});
    lstLibraries->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(lblIcon);
    auto* text = new QVBoxLayout;
    text->addWidget(lblProgram);
    text->addWidget(lblWebPage);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Verwendete Bibliotheken:"), this));
    layout->addWidget(lstLibraries, 1);
    layout->addLayout(buttons);
    resize(460, 300);
    // The placement is loaded only after the default size has been set. The destructor writes it
    // back with SavePos.
    LoadPos(this, 5400, 3600);
}

frmAbout::~frmAbout() {
    SavePos(this);
}
