#include "exchange/clsExportInternetExplorer.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "exchange/modExportWalk.h"
#include "store/clsDbEngine.h"

#include <QDir>
#include <QList>

namespace {
constexpr qsizetype kMaxNameBytes = 255;
}

QString clsExportInternetExplorer::FileNameFor(const QString& strTitle, const QString& strSuffix) {
    QString name = SafeFileName(strTitle);
    if (name.isEmpty())
        name = QStringLiteral("_");
    const qsizetype room = kMaxNameBytes - strSuffix.toUtf8().size();
    while (name.toUtf8().size() > room) {
        name.chop(name.size() > 1 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    // Cutting may leave a name of dots only again.
    return SafeFileName(name) + strSuffix;
}

bool clsExportInternetExplorer::DoExport(long lngFolder, const QString& strToFolder, bool blnIncludeSubfolders,
                                         bool blnOverwrite, bool blnInfoTip) {
    Q_UNUSED(blnIncludeSubfolders);
    Q_UNUSED(blnInfoTip);
    const QString target = AddBackslash(strToFolder);
    if (blnOverwrite)
        DeleteFolderTree(target, QStringLiteral("*.url"));
    CreateFolderPath(target);

    clsDbDatabase* db = MainDb();
    auto trans = db->BeginTrans();
    clsExportWalk walk(db, lngFolder, WalkOptions{});
    const qint64 total = walk.CountEntries();
    qint64 done = 0;
    QList<QString> paths{target};
    QString firstFailure;
    QString firstReason;
    int failures = 0;
    walk.onEntry = [&](const WalkItem& e) {
        paths.resize(e.intLevel + 1);
        if (e.blnFolder) {
            const QString dir = paths.at(e.intLevel) + FileNameFor(e.strTitel, QString()) + QDir::separator();
            CreateFolderPath(dir);
            paths.append(dir);
        } else {
            const QString file = paths.at(e.intLevel) + FileNameFor(e.strTitel, QStringLiteral(".url"));
            QString url = e.strURL;
            url.replace(QLatin1Char('\r'), QLatin1Char(' '));
            url.replace(QLatin1Char('\n'), QLatin1Char(' '));
            clsTextFileWriter out(file);
            if (out.Open()) {
                out.WriteLine(QStringLiteral("[InternetShortcut]"));
                out.WriteLine(QStringLiteral("URL=") + url);
            }
            if (!out.Commit()) {
                if (failures++ == 0) {
                    firstFailure = file;
                    firstReason = out.ErrorString();
                }
            }
        }
        if ((++done & 1023) == 0)
            ExchangeProgress(done, total);
    };
    walk.Run();
    trans->Commit();
    ExchangeProgress(total, total);

    if (failures == 0)
        return true;
    QString reason = firstReason;
    if (failures > 1)
        reason += QStringLiteral("; %1 Dateien insgesamt").arg(failures);
    ReportWriteError(firstFailure, reason);
    return false;
}
