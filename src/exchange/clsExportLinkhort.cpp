#include "exchange/clsExportLinkhort.h"

#include "core/clsErrors.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "exchange/modExchangeText.h"
#include "exchange/modExportWalk.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
void plainMessage(const QString& text) {
    cErrors->Message({text, QLatin1String(kApplicationTitle), PromptIcon::None, PromptButtons::Ok, PromptAnswer::Ok});
}

// Removes a half-built store unless the export got to the end.
struct RemoveUnlessKept {
    QString strPath;
    ~RemoveUnlessKept() {
        if (!strPath.isEmpty())
            QFile::remove(strPath);
    }
};
} // namespace

bool clsExportLinkhort::DoExport(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders,
                                 bool blnOverwrite) {
    Q_UNUSED(blnIncludeSubfolders);
    clsStore* source = MainStore();
    if (!source || !source->db()) {
        plainMessage(QStringLiteral("Export kann nicht durchgeführt werden: Es ist keine Datenbank geöffnet."));
        return false;
    }
    // A fresh target would first delete the file, which here would be the open store itself.
    const QString canonicalTarget = QFileInfo(strToFileName).canonicalFilePath();
    if (!canonicalTarget.isEmpty() && canonicalTarget == QFileInfo(source->db()->strPath()).canonicalFilePath()) {
        cErrors->ErrorMsg(QStringLiteral("Die geöffnete Datenbank \"%1\" kann nicht in sich selbst exportiert werden.")
                              .arg(strToFileName));
        return false;
    }

    // A fresh store is built beside the target and renamed over it at the end, so a failed
    // export leaves the old file as it was.
    const bool fresh = blnOverwrite || !FileExists(strToFileName);
    QString work = strToFileName;
    RemoveUnlessKept cleanup;
    bool unprotectedCopy = false;
    if (fresh) {
        QTemporaryFile tmp(SplitPath(strToFileName).strPath + QStringLiteral(".lkh-export-XXXXXX"));
        tmp.setAutoRemove(false);
        if (!tmp.open()) {
            ReportWriteError(strToFileName, WriteFailureReason(tmp, errno));
            return false;
        }
        work = tmp.fileName();
        tmp.close();
        cleanup.strPath = work;
        try {
            clsStore().cDatabaseDefinition().CreateDB(work);
        } catch (const DbError& e) {
            if (e.userText() != StoreProblemText(StoreProblem::Full, work))
                throw;
            ReportWriteError(strToFileName, DiskFullText());
            return false;
        }
    }

    try {
        clsStore target;
        if (!target.cDatabaseBase().OpenDB(work, QString(), false)) {
            // Also when the password question was cancelled: the user learns that nothing was written.
            cErrors->ErrorMsg(
                QStringLiteral(
                    "Der Export wurde nicht durchgeführt: Die Datenbank \"%1\" konnte nicht geöffnet werden.")
                    .arg(strToFileName));
            return false;
        }
        unprotectedCopy =
            !source->cDatabaseBase().strPassword().isEmpty() && target.cDatabaseBase().strPassword().isEmpty();
        clsDbDatabase* to = target.db();
        QSet<QString> targetColumns;
        for (const DbColumnInfo& c : to->Columns(QStringLiteral("Favoriten")))
            targetColumns.insert(c.strName.toLower());

        auto trans = to->BeginTrans();
        clsExportWalk walk(source->db(), lngFolder, WalkOptions{false, true, true});
        const qint64 total = walk.CountEntries();
        qint64 done = 0;
        QList<long> parents{1};
        walk.onEntry = [&](const WalkItem& e) {
            QStringList fields;
            QVariantList values;
            const QStringList& columns = walk.Columns();
            for (int i = 0; i < columns.size(); ++i) {
                const QString lower = columns.at(i).toLower();
                if (lower == QLatin1String("id") || lower == QLatin1String("parent") || !targetColumns.contains(lower))
                    continue;
                fields << columns.at(i);
                values << e.row.at(i);
            }
            parents.resize(e.intLevel + 1);
            fields << QStringLiteral("Parent");
            values << qlonglong(parents.at(e.intLevel));
            const long id = long(to->Insert(QStringLiteral("Favoriten"), fields, values));
            if (e.blnFolder)
                parents.append(id);
            if ((++done & 1023) == 0)
                ExchangeProgress(done, total);
        };
        walk.Run();
        trans->Commit();
        ExchangeProgress(total, total);
        target.cDatabaseBase().CloseDB();
    } catch (const DbError& e) {
        // A full disk is told about the file the user chose, not the copy being built beside it;
        // the copy is removed and the old file stays.
        if (e.userText() != StoreProblemText(StoreProblem::Full, work))
            throw;
        ReportWriteError(strToFileName, DiskFullText());
        return false;
    }

    if (fresh) {
        if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(strToFileName).constData()) != 0) {
            ReportWriteError(strToFileName, FileErrorText(QFileDevice::RenameError, errno, QString()));
            return false;
        }
        cleanup.strPath.clear();
    }
    // Entries of a protected store are readable by anyone in a copy without a password.
    if (unprotectedCopy)
        cErrors->Warning(QStringLiteral("Die Datenbank \"%1\" ist nicht durch ein Kennwort geschützt: Die "
                                        "exportierten Einträge sind darin für jeden lesbar.")
                             .arg(strToFileName));
    return true;
}
