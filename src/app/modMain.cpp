#include "app/modMain.h"

#include "app/frmMain.h"
#include "core/clsErrors.h"
#include "core/clsMailPassword.h"
#include "core/clsSettings.h"
#include "core/clsWait.h"
#include "core/gui/modWindowsGui.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "desktop/gui/clsDesktopBrowserTransport.h"
#include "desktop/modGlobalObjects.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTranslator>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");

// Asks a running instance to come to the front; false when none answers.
bool ActivateRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(InstanceServerName());
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}
} // namespace

QString InstanceServerName() {
    return QLatin1String(kApplicationTitle) + QLatin1Char('-') + qEnvironmentVariable("USER", QStringLiteral("user"));
}

QTranslator* InstallQtTranslations() {
    // The program speaks German whatever the desktop's language, and so do Qt's own dialogs.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

int RunMainWindow(frmMain* mainWindow, const QString& strCommandLine) {
    QPointer<frmMain> main = mainWindow;
    main->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the window quits the loop (and every nested wait or dialog running inside it);
    // the window is deleted below, once nothing on the stack can still use it.
    QuitInsteadOfDeleting(main);
    main->StartUp(strCommandLine);
    const int rc = blnQuitRequested() ? 0 : QApplication::exec();

    delete main.data();
    // Windows still open when the main window has gone are closed with it.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return rc;
}

int Main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallQtTranslations();
    SetApplicationIdentity();
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("linkhort"));
    QApplication::setWindowIcon(QIcon(ProgramDataFolder() + QStringLiteral("icons/linkhort.png")));

    InitGlobalObjects();
    cErrors->setPromptService(std::make_unique<GuiPrompts>());
    InstallDesktopBrowserTransport();
    // The desktop program keeps the SMTP password in the keyring where one runs.
    clsMailPassword::setKeyringEnabled(true);
    cSettings->LoadSettings(true);

    if (cSettings->blnOneInstanceOnly() && ActivateRunningInstance()) {
        FreeGlobalObjects();
        return 0;
    }

    // Every instance listens, so that a later start with the option on finds it.
    QLocalServer server;
    if (!server.listen(InstanceServerName())) {
        QLocalServer::removeServer(InstanceServerName());
        server.listen(InstanceServerName());
    }

    LoadLanguage(QStringLiteral("0.0"));
    clsMailPassword::MoveToKeyring();

    QPointer<frmMain> main = new frmMain;
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, &main] {
        while (QLocalSocket* peer = server.nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, &main] {
                if (peer->readAll().contains("activate") && main)
                    main->ActivateFromOutside();
            });
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    // The command line carries at most one store path; a path with blanks may arrive split.
    const int rc = RunMainWindow(main, QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')));
    FreeGlobalObjects();
    return rc;
}
