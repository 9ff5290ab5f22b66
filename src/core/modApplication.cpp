/*
 * Sets the application identity both programs share, and derives the default store's path from the
 * data folder that this identity selects.
 */
#include "core/modApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

void SetApplicationIdentity() {
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QLatin1String(kApplicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(LKH_VERSION));
}

QString DefaultStorePath() {
    // AppDataLocation depends on the names set in SetApplicationIdentity, so that call has to come
    // first or the path points elsewhere.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .absoluteFilePath(QStringLiteral("Bookmarks.lkh"));
}
