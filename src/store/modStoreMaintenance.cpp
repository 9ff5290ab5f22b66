#include "store/modStoreMaintenance.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QHash>
#include <QSet>

PasswordChange ChangeStorePassword(const QString& strFilename, const QString& strOld, const QString& strNew) {
    std::unique_ptr<clsDbDatabase> db;
    try {
        db = clsDbDatabase::Open(strFilename, true, strOld);
    } catch (const DbError& e) {
        if (e.number() == DbErr::FileInUse) {
            cErrors->ErrorMsg(GetLanguageText(QStringLiteral("DBExclusive"), QStringLiteral("cErrors")));
            return PasswordChange::Exclusive;
        }
        if (e.number() == DbErr::WrongPassword)
            cErrors->ErrorMsg(GetLanguageText(QStringLiteral("WrongPassword"), QStringLiteral("frmPasswortschutz")));
        else
            cErrors->ShowError(e);
        return PasswordChange::Failed;
    }
    try {
        db->NewPassword(strOld, strNew);
        db->Close();
    } catch (const DbError& e) {
        cErrors->ShowError(e);
        return PasswordChange::Failed;
    }
    return PasswordChange::Done;
}

long RepairLostEntries(clsStore& store, long lngTarget, const std::function<void()>& onProgress) {
    auto target = store.cDatabaseRead().GetBookmarkWithId(lngTarget);
    if (target->lngId() == 0 || !target->blnFolder()) {
        cErrors->Warning(QStringLiteral("Der angegebene Ordner existiert nicht."));
        return -1;
    }
    clsDbDatabase* db = store.db();
    clsSanduhr hourglass;

    // The whole Id -> Parent map is read once; the walk then costs no query per level.
    QHash<long, long> parentOf;
    QList<long> folders;
    QList<long> bookmarks;
    {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Id, Parent, Ordner FROM Favoriten ORDER BY Id"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const long id = long(rs->Field(0).toLongLong());
            parentOf.insert(id, long(rs->Field(1).toLongLong()));
            (rs->Field(2).toLongLong() != 0 ? folders : bookmarks) << id;
        }
    }
    const auto connected = [&parentOf](long id) {
        QSet<long> seen;
        while (id != 1) {
            if (id == 0 || seen.contains(id) || !parentOf.contains(id))
                return false;
            seen.insert(id);
            id = parentOf.value(id);
        }
        return true;
    };

    // Entries hung into a folder that is lost itself would stay lost.
    if (!connected(lngTarget)) {
        cErrors->Warning(QStringLiteral("Der Zielordner ist selbst nicht mit dem Hauptordner verbunden. Bitte wählen Sie einen "
                                        "anderen Ordner."));
        return -1;
    }

    long moved = 0;
    auto trans = db->BeginTrans();
    for (const QList<long>* pass : {&folders, &bookmarks}) {
        for (long id : *pass) {
            if (id != lngTarget && !connected(id)) {
                db->Execute(QStringLiteral("UPDATE Favoriten SET Parent=? WHERE Id=?"), {qlonglong(lngTarget), qlonglong(id)});
                parentOf[id] = lngTarget;
                ++moved;
            }
            if (onProgress)
                onProgress();
        }
    }
    trans->Commit();
    return moved;
}
