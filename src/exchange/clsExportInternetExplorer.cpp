/*
 * Writes a store folder subtree as a directory tree of ".url" shortcut files, walking the entries
 * in order inside one transaction. FileNameFor turns each title into one path component that fits
 * the byte limit; DoExport keeps, per nesting level, the directory path and its UTF-8 length.
 * Folders too deep for PATH_MAX are skipped with their contents, writing stops after a full disk,
 * and only the first write failure is shown, with a count.
 */
#include "exchange/clsExportInternetExplorer.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "exchange/modExportWalk.h"
#include "store/clsDbEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

#include <climits>

namespace {
// Limit in UTF-8 bytes for one name, suffix included.
constexpr qsizetype kMaxNameBytes = 255;
}

QString clsExportInternetExplorer::FileNameFor(const QString& strTitle, const QString& strSuffix) {
    QString name = SafeFileName(strTitle);
    if (name.isEmpty())
        name = QStringLiteral("_");
    // Example: suffix ".url" is 4 bytes, so room is 251, and a 300-character ASCII title is cut to
    // 251 characters.
    const qsizetype room = kMaxNameBytes - strSuffix.toUtf8().size();
    while (name.toUtf8().size() > room) {
        // A trailing low surrogate is removed together with the unit before it, so a surrogate
        // pair goes out whole.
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
    clsExportWalk walk(db, lngFolder, ExportWalkOptions());
    const qint64 total = walk.CountEntries();
    qint64 done = 0;
    // paths[n] is the directory that entries of level n go into, starting with the target;
    // pathBytes[n] is its length in UTF-8 bytes.
    QList<QString> paths{target};
    QList<qsizetype> pathBytes{target.toUtf8().size()};
    QString firstFailure;
    QString firstReason;
    int failures = 0;
    bool diskFull = false;
    // Folders whose files would have paths longer than the system takes are left out with
    // their contents, from this level down (-1: none being left out).
    int tooDeepFrom = -1;
    QString firstTooDeep;
    qint64 tooDeep = 0;
    walk.onEntry = [&](const WalkItem& e) {
        if ((++done & 1023) == 0)
            ExchangeProgress(done, total);
        // Entries below a skipped folder are only counted; the first entry back at that level or
        // above ends the skipping.
        if (tooDeepFrom >= 0 && e.intLevel > tooDeepFrom) {
            ++tooDeep;
            return;
        }
        tooDeepFrom = -1;
        // Nothing more fits once the disk is full: the files not yet written stay as they are.
        if (diskFull)
            return;
        // Drops the directories of deeper folders left over from earlier siblings.
        paths.resize(e.intLevel + 1);
        pathBytes.resize(e.intLevel + 1);
        if (e.blnFolder) {
            const QString name = FileNameFor(e.strTitel, QString());
            // Length of the new directory's path, its separator included.
            const qsizetype bytes = pathBytes.at(e.intLevel) + name.toUtf8().size() + 1;
            // Room for a shortcut's name and the temporary name it is written under.
            if (bytes + kMaxNameBytes + 16 >= PATH_MAX) {
                tooDeepFrom = e.intLevel;
                ++tooDeep;
                if (firstTooDeep.isEmpty())
                    firstTooDeep = paths.at(e.intLevel) + name;
                return;
            }
            const QString dir = paths.at(e.intLevel) + name + QDir::separator();
            // The folder above exists: one call makes this one.
            if (!QDir().mkdir(dir) && !QFileInfo(dir).isDir())
                CreateFolderPath(dir);
            paths.append(dir);
            pathBytes.append(bytes);
        } else {
            const QString file = paths.at(e.intLevel) + FileNameFor(e.strTitel, QStringLiteral(".url"));
            QString url = e.strURL;
            // Line breaks become blanks so the address stays on the single URL line.
            url.replace(QLatin1Char('\r'), QLatin1Char(' '));
            url.replace(QLatin1Char('\n'), QLatin1Char(' '));
            clsTextFileWriter out(file);
            if (out.Open()) {
                out.WriteLine(QStringLiteral("[InternetShortcut]"));
                out.WriteLine(QStringLiteral("URL=") + url);
            }
            if (!out.Commit()) {
                // After a full disk the remaining entries are not written.
                diskFull = out.DiskFull();
                if (failures++ == 0) {
                    firstFailure = file;
                    firstReason = out.ErrorString();
                }
            }
        }
    };
    walk.Run();
    trans->Commit();
    ExchangeProgress(total, total);

    if (tooDeep > 0)
        cErrors->ErrorMsg(QStringLiteral("Der Ordner \"%1\" liegt zu tief für das Dateisystem: Er wurde mit seinem "
                                         "Inhalt nicht exportiert (%2 Einträge).")
                              .arg(firstTooDeep)
                              .arg(tooDeep));
    if (failures == 0)
        return tooDeep == 0;
    QString reason = firstReason;
    if (failures > 1)
        reason += QStringLiteral("; %1 Dateien insgesamt").arg(failures);
    ReportWriteError(firstFailure, reason);
    return false;
}
