#include "store/modStoreMaintenance.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <vector>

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

    // Every row once: its parent, and where it comes in the examination order (folders first,
    // each pass by Id). The rows are numbered in that order.
    std::vector<long> ids;
    std::vector<long> parentIds;
    {
        std::vector<long> bookmarkIds;
        std::vector<long> bookmarkParents;
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Id, Parent, Ordner FROM Favoriten ORDER BY Id"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const bool isFolder = rs->Field(2).toLongLong() != 0;
            (isFolder ? ids : bookmarkIds).push_back(long(rs->Field(0).toLongLong()));
            (isFolder ? parentIds : bookmarkParents).push_back(long(rs->Field(1).toLongLong()));
        }
        ids.insert(ids.end(), bookmarkIds.begin(), bookmarkIds.end());
        parentIds.insert(parentIds.end(), bookmarkParents.begin(), bookmarkParents.end());
    }
    const qsizetype n = qsizetype(ids.size());
    QHash<long, qsizetype> indexOf;
    indexOf.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        indexOf.insert(ids[size_t(i)], i);
    constexpr qsizetype kNone = -1;
    std::vector<qsizetype> parent(size_t(n), kNone);
    for (qsizetype i = 0; i < n; ++i)
        parent[size_t(i)] = ids[size_t(i)] == 1 ? kNone : indexOf.value(parentIds[size_t(i)], kNone);

    // A row is connected when its Parent chain reaches Id 1. Each chain is followed once: rows
    // whose answer is known end every later walk, so the whole store costs one pass, however
    // deep its folders (a walk to the root per row took minutes on a deep chain).
    enum : char { Unknown, Walking, Connected, Lost };
    std::vector<char> state(size_t(n), Unknown);
    // For a lost row: the earliest position in the examination order among the rows above it
    // (its Parent chain up to the break, or the whole loop it hangs from).
    constexpr qsizetype kNever = std::numeric_limits<qsizetype>::max();
    std::vector<qsizetype> firstAbove(size_t(n), kNever);
    std::vector<qsizetype> path;
    for (qsizetype start = 0; start < n; ++start) {
        if (state[size_t(start)] != Unknown)
            continue;
        path.clear();
        qsizetype i = start;
        while (i != kNone && state[size_t(i)] == Unknown && ids[size_t(i)] != 1) {
            state[size_t(i)] = Walking;
            path.push_back(i);
            i = parent[size_t(i)];
        }
        if (i != kNone && (ids[size_t(i)] == 1 || state[size_t(i)] == Connected)) {
            if (ids[size_t(i)] == 1)
                state[size_t(i)] = Connected;
            for (qsizetype p : path)
                state[size_t(p)] = Connected;
            continue;
        }
        // Lost: the chain broke off (i is none), met a lost row, or came back to itself.
        qsizetype above = kNever; // first position among the rows above the current one
        qsizetype end = qsizetype(path.size());
        if (i != kNone && state[size_t(i)] == Walking) {
            // A loop: the rows from i to the end of the path. Above each of them stand all the
            // others of the loop.
            const qsizetype from = qsizetype(std::find(path.begin(), path.end(), i) - path.begin());
            qsizetype first = kNever, second = kNever;
            for (qsizetype k = from; k < end; ++k) {
                const qsizetype r = path[size_t(k)];
                if (r < first)
                    second = first, first = r;
                else if (r < second)
                    second = r;
            }
            for (qsizetype k = from; k < end; ++k) {
                const qsizetype r = path[size_t(k)];
                firstAbove[size_t(r)] = r == first ? second : first;
                state[size_t(r)] = Lost;
            }
            above = first;
            end = from;
        } else if (i != kNone) {
            above = std::min(i, firstAbove[size_t(i)]);
        }
        for (qsizetype k = end - 1; k >= 0; --k) {
            const qsizetype r = path[size_t(k)];
            firstAbove[size_t(r)] = above;
            state[size_t(r)] = Lost;
            above = std::min(above, r);
        }
    }

    // Entries hung into a folder that is lost itself would stay lost.
    const qsizetype targetIndex = indexOf.value(lngTarget, kNone);
    if (targetIndex == kNone || state[size_t(targetIndex)] != Connected) {
        cErrors->Warning(
            QStringLiteral("Der Zielordner ist selbst nicht mit dem Hauptordner verbunden. Bitte wählen Sie einen "
                           "anderen Ordner."));
        return -1;
    }

    // The rows are examined in order and a lost one is hung into the target at once, which
    // connects every row below it. So a lost row is moved exactly when it comes before every
    // row above it: an earlier one above it was moved already (or the first of those was).
    long moved = 0;
    auto trans = db->BeginTrans();
    for (qsizetype i = 0; i < n; ++i) {
        if (state[size_t(i)] == Lost && i < firstAbove[size_t(i)] && ids[size_t(i)] != lngTarget) {
            db->Execute(QStringLiteral("UPDATE Favoriten SET Parent=? WHERE Id=?"),
                        {qlonglong(lngTarget), qlonglong(ids[size_t(i)])});
            ++moved;
        }
        if (onProgress)
            onProgress();
    }
    trans->Commit();
    return moved;
}
