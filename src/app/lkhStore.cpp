// Store commands of the command-line tool: create, list, add, delete, move, protect, compact,
// repair and describe a store file, on the same session and mutation classes as the GUI.

#include "app/lkhCli.h"
#include "core/clsErrors.h"
#include "core/clsPrompts.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsBookmark.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "store/modStoreMaintenance.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <limits>
#include <sys/stat.h>

namespace {

// The longest password the GUI's password box accepts; a longer one could never be typed there.
constexpr int kMaxPasswordLength = 20;

// Reports through cErrors and returns LkhFailed, so callers can write "return fail(...)".
int fail(const QString& message) {
    cErrors->ErrorMsg(message);
    return LkhFailed;
}

// Engine failures end the command here, with the numbered text the GUI would show.
int guarded(const std::function<int()>& body) {
    // Unlike the search command's helper, this one also catches std::exception and shows its text,
    // decoded as local 8-bit. Anything not derived from std::exception still passes through.
    try {
        return body();
    } catch (const DbError& e) {
        cErrors->ShowError(e);
    } catch (const std::exception& e) {
        cErrors->ErrorMsg(QString::fromLocal8Bit(e.what()));
    }
    return LkhFailed;
}

// Accepts 0, so the root can be named. A negative or non-numeric text prints a usage error and
// gives no value; the caller then returns LkhUsage without a second message.
std::optional<long> parseId(const QString& text, const QString& what) {
    bool ok = false;
    const long id = text.toLong(&ok);
    if (!ok || id < 0) {
        LkhUsageError(QStringLiteral("%1 must be a whole number, not '%2'").arg(what, text));
        return std::nullopt;
    }
    return id;
}

// A missing option and a bad value both give no value, each with its own usage message.
std::optional<long> requiredId(const LkhArgs& args, const QString& option) {
    if (!args.values.contains(option)) {
        LkhUsageError(QStringLiteral("--%1 ID is required").arg(option));
        return std::nullopt;
    }
    return parseId(args.value(option), QStringLiteral("--") + option);
}

// The entry of an Id given on the command line, or null after telling why there is none.
std::unique_ptr<clsBookmark> existingEntry(clsStore& store, long id) {
    // A zero id from the lookup means no such entry; the returned pointer is null only in that
    // case.
    auto entry = store.cDatabaseRead().GetBookmarkWithId(id);
    if (entry->lngId() == 0) {
        cErrors->ErrorMsg(QStringLiteral("Der Eintrag %1 existiert nicht.").arg(id));
        return nullptr;
    }
    return entry;
}

// Unlike existingEntry, this also needs the entry to be a folder, and it says which of the two
// checks failed.
bool isFolder(clsStore& store, long id) {
    auto entry = store.cDatabaseRead().GetBookmarkWithId(id);
    if (entry->lngId() == 0) {
        cErrors->ErrorMsg(QStringLiteral("Der Ordner %1 existiert nicht.").arg(id));
        return false;
    }
    if (!entry->blnFolder()) {
        cErrors->ErrorMsg(QStringLiteral("Der Eintrag %1 ist kein Ordner.").arg(id));
        return false;
    }
    return true;
}

// The same-title rules may hand back an entry that was there before; the caller should know.
void noteWhenReused(clsDbDatabase* db, qint64 lastInsertBefore, long id) {
    // Two cases are reported. An unchanged LastInsertId means nothing was inserted. A changed one
    // that differs from the returned id means an older entry came back. Example: before is 41, and
    // the add returns 17 with LastInsertId still 41, so the note is printed. A result of 42 with
    // LastInsertId 42 stays silent. The command still prints the id and succeeds.
    if (db->LastInsertId() == lastInsertBefore || db->LastInsertId() != id)
        LkhErr(QStringLiteral("Im Ordner gibt es bereits einen Eintrag mit diesem Titel (%1); es wurde nichts "
                              "hinzugefügt.")
                   .arg(id));
}

// Refuses an existing file unless --force is given. With --force, CreateDB is given the existing
// path.
int cmdNew(const LkhArgs& args) {
    const QString file = args.positional.at(0);
    if (QFileInfo::exists(file) && !args.has(QStringLiteral("force")))
        return fail(QStringLiteral("Die Datei %1 existiert bereits. Mit --force wird sie durch eine neue, leere "
                                   "Datenbank ersetzt.")
                        .arg(file));
    const QString path = QFileInfo(file).absoluteFilePath();
    // Records the inode and device beforehand, so a failure below can tell whether the file on
    // disk is the one that was already there.
    struct stat before {};
    const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    const int rc = guarded([&] {
        // Runs inside guarded, so an engine failure yields a message and rc LkhFailed instead of
        // an exception.
        clsDatabaseDefinition().CreateDB(path);
        return int(LkhOk);
    });
    if (rc != LkhOk) {
        // A half-made store (on a full disk: an empty file) would afterwards be refused by "new"
        // as existing and by every other command as no store. Only a file this run made goes:
        // one that was there and is still the same (held by another session, say) stays.
        struct stat after {};
        // A file is removed only if it exists now and either did not exist before or has another
        // inode or device. With --force, a failed create on an unchanged old file therefore keeps
        // that file.
        if (::stat(QFile::encodeName(path).constData(), &after) == 0 &&
            (!existed || after.st_ino != before.st_ino || after.st_dev != before.st_dev)) {
            QFile::remove(path);
            // The journal file beside the store goes as well.
            QFile::remove(path + QStringLiteral("-journal"));
        }
    }
    return rc;
}

// One child row as read by childrenOf: id, title, and whether it is a folder.
struct TreeRow {
    long id;
    QString title;
    bool folder;
};

// Reads the direct children of parent, with the id bound as a parameter and the ordering clause
// from the settings appended, so the output follows the configured order. Ordner counts as a
// folder when non-zero.
QList<TreeRow> childrenOf(clsDbDatabase* db, long parent) {
    QList<TreeRow> rows;
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Id, Titel, Ordner FROM Favoriten WHERE Parent=?") +
                                    cSettings->strSortSQL(),
                                {qlonglong(parent)});
    for (; !rs->EOF_(); rs->MoveNext())
        rows.append({long(rs->Field(0).toLongLong()), rs->Field(1).toString(), rs->Field(2).toLongLong() != 0});
    return rows;
}

int cmdTree(const LkhArgs& args) {
    // Defaults to the largest int, which never stops the walk. Depth 1 prints only the top level,
    // and depth 2 adds one level of children.
    const auto depth = args.number(QStringLiteral("depth"), std::numeric_limits<int>::max());
    if (!depth)
        return LkhUsage;
    if (*depth < 1)
        return LkhUsageError(QStringLiteral("--depth must be at least 1"));
    const bool ids = args.has(QStringLiteral("ids"));
    return guarded([&] {
        clsStore store;
        if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Read))
            return int(LkhFailed);
        clsDbDatabase* db = store.db();

        // Walked with a stack of levels rather than recursion, so a very deep store cannot
        // exhaust the call stack; every folder is opened once, so a damaged store whose
        // Parent links loop back cannot keep the walk going.
        struct Level {
            QList<TreeRow> rows;
            qsizetype next = 0;
        };
        // The walk starts with the root's children. Seeding opened with 0 keeps a Parent link that
        // points back to the root from opening it again.
        QList<Level> stack{{childrenOf(db, 0)}};
        QSet<long> opened{0};
        while (!stack.isEmpty()) {
            // When a level's rows are used up it is popped, and the walk resumes in the level
            // above.
            if (stack.last().next >= stack.last().rows.size()) {
                stack.removeLast();
                continue;
            }
            // The post-increment moves past this row before its children are pushed, so after that
            // child level is popped the walk goes on with the next sibling.
            const TreeRow row = stack.last().rows.at(stack.last().next++);
            const qsizetype level = stack.size() - 1;
            // Indentation is two blanks per level: a row in the third open level gets four blanks.
            QString line(level * 2, QLatin1Char(' '));
            if (ids)
                line += QStringLiteral("[%1] ").arg(row.id);
            LkhOut(line + LkhOneLine(row.title));
            // stack.size() is the level count. With depth 2, a top-level folder is opened (size 1
            // < 2) but its subfolders are not (size 2). A folder already opened is printed again
            // but not expanded.
            if (row.folder && stack.size() < *depth && !opened.contains(row.id)) {
                opened.insert(row.id);
                stack.append({childrenOf(db, row.id)});
            }
        }
        return int(LkhOk);
    });
}

int cmdAdd(const LkhArgs& args) {
    // All argument checks run before the store is opened. --rating defaults to 0 and must be
    // within 0..4.
    const auto folder = requiredId(args, QStringLiteral("folder"));
    if (!folder)
        return LkhUsage;
    const auto rating = args.number(QStringLiteral("rating"), 0);
    if (!rating)
        return LkhUsage;
    if (*rating < 0 || *rating > 4)
        return LkhUsageError(QStringLiteral("--rating must be between 0 and 4"));
    return guarded([&] {
        clsStore store;
        if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Change))
            return int(LkhFailed);
        if (!isFolder(store, *folder))
            return int(LkhFailed);
        // Saved so noteWhenReused can tell a fresh insert from a reused entry.
        const qint64 before = store.db()->LastInsertId();
        // Positional 1 is the title and 2 the URL. --force is passed on to let a same-title entry
        // be added instead of reused.
        const long id = store.cDatabaseData().AddFileToDb(
            *folder, args.positional.at(1), args.positional.at(2), args.value(QStringLiteral("description")),
            args.value(QStringLiteral("keywords")), int(*rating), args.has(QStringLiteral("force")), false);
        noteWhenReused(store.db(), before, id);
        // The id is printed even when an older entry was reused.
        LkhOut(QString::number(id));
        return int(LkhOk);
    });
}

int cmdMkdir(const LkhArgs& args) {
    const auto folder = requiredId(args, QStringLiteral("folder"));
    if (!folder)
        return LkhUsage;
    return guarded([&] {
        clsStore store;
        if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Change))
            return int(LkhFailed);
        if (!isFolder(store, *folder))
            return int(LkhFailed);
        const qint64 before = store.db()->LastInsertId();
        // Empty description and keywords, rating 0, and force off, so a folder of the same title
        // in the target is reused.
        const long id =
            store.cDatabaseData().AddFolderToDb(*folder, args.positional.at(1), QString(), QString(), 0, false, false);
        noteWhenReused(store.db(), before, id);
        LkhOut(QString::number(id));
        return int(LkhOk);
    });
}

int cmdRm(const LkhArgs& args) {
    // Id 0 passes parseId and is then turned down by blnCanDelete or the existence check.
    const auto id = parseId(args.positional.at(1), QStringLiteral("ID"));
    if (!id)
        return LkhUsage;
    return guarded([&] {
        clsStore store;
        if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Change))
            return int(LkhFailed);
        auto entry = existingEntry(store, *id);
        if (!entry)
            return int(LkhFailed);
        if (!entry->blnCanDelete())
            return fail(QStringLiteral("Der Hauptordner und der Papierkorb können nicht gelöscht werden."));
        // The result decides the message: below zero nothing was deleted, above zero the entry
        // went to the trash, and zero means it was deleted for good. Passing --for-good asks for
        // the last case.
        const long result = store.cDatabaseData().DeleteEntry(*id, false, args.has(QStringLiteral("for-good")));
        if (result < 0) {
            LkhErr(QStringLiteral("Der Eintrag wurde nicht gelöscht."));
            return int(LkhFailed);
        }
        LkhOut(result > 0 ? QStringLiteral("In den Papierkorb verschoben.") : QStringLiteral("Endgültig gelöscht."));
        return int(LkhOk);
    });
}

int cmdMv(const LkhArgs& args) {
    const auto id = parseId(args.positional.at(1), QStringLiteral("ID"));
    // TARGET is parsed only after ID parses, so a bad command line prints a single usage error.
    const auto target = id ? parseId(args.positional.at(2), QStringLiteral("TARGET")) : std::nullopt;
    if (!id || !target)
        return LkhUsage;
    return guarded([&] {
        clsStore store;
        if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Change))
            return int(LkhFailed);
        auto entry = existingEntry(store, *id);
        if (!entry)
            return int(LkhFailed);
        if (!entry->blnCanDelete())
            return fail(QStringLiteral("Der Hauptordner und der Papierkorb können nicht verschoben werden."));
        // The target must be an existing folder; the entry itself may be a bookmark or a folder.
        if (!isFolder(store, *target))
            return int(LkhFailed);
        // The tree control refuses such a drop; MoveEntry itself would cut the subtree off.
        if (*target == *id || store.cDatabaseRead().EntryIsChild(*target, *id))
            return fail(QStringLiteral("Ein Ordner kann nicht in sich selbst oder in einen seiner Unterordner "
                                       "verschoben werden."));
        // Runs only after every check above passed.
        store.cDatabaseData().MoveEntry(*id, *target);
        return int(LkhOk);
    });
}

int cmdPasswd(const LkhArgs& args) {
    // Removing the protection is said in so many words: a mistyped variable name must not
    // decrypt the store.
    const bool remove = args.has(QStringLiteral("remove"));
    // Being set and being non-empty are checked apart. With --remove, even an empty
    // LKH_NEW_PASSWORD conflicts. Without it, an unset or empty variable is refused.
    const bool given = qEnvironmentVariableIsSet("LKH_NEW_PASSWORD");
    const QString newPassword = qEnvironmentVariable("LKH_NEW_PASSWORD");
    if (remove && given)
        return LkhUsageError(QStringLiteral("--remove and LKH_NEW_PASSWORD exclude each other"));
    if (!remove && newPassword.isEmpty())
        return LkhUsageError(QStringLiteral("set LKH_NEW_PASSWORD to the new password, or use --remove"));
    // Length counts UTF-16 code units, matching QString::size.
    if (newPassword.size() > kMaxPasswordLength)
        return LkhUsageError(QStringLiteral("LKH_NEW_PASSWORD may have at most %1 characters").arg(kMaxPasswordLength));
    return guarded([&] {
        QString file;
        QString oldPassword;
        {
            clsStore store;
            if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Read))
                return int(LkhFailed);
            file = store.cDatabaseBase().strFilename();
            oldPassword = store.cDatabaseBase().strPassword();
            // Our own session would make the exclusive open below fail.
            store.cDatabaseBase().CloseDB();
        }
        // Removing a password from an unprotected store is reported and succeeds without touching
        // the file.
        if (remove && oldPassword.isEmpty()) {
            LkhOut(QStringLiteral("Die Datenbank hat keinen Kennwortschutz; nichts wurde geändert."));
            return int(LkhOk);
        }
        // An empty newPassword here can only come from --remove, and it removes the protection, as
        // the message below says. Any result other than Done fails the command.
        if (ChangeStorePassword(file, oldPassword, newPassword) != PasswordChange::Done)
            return int(LkhFailed);
        LkhOut(newPassword.isEmpty() ? QStringLiteral("Der Kennwortschutz wurde entfernt.")
                                     : QStringLiteral("Das Kennwort wurde gesetzt."));
        return int(LkhOk);
    });
}

// Same close-first order as passwd: the password is read from the open session, and the file is
// compacted once that session is gone.
int cmdCompact(const LkhArgs& args) {
    return guarded([&] {
        QString file;
        QString password;
        {
            clsStore store;
            if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Read))
                return int(LkhFailed);
            file = store.cDatabaseBase().strFilename();
            password = store.cDatabaseBase().strPassword();
            store.cDatabaseBase().CloseDB();
        }
        // Compacting opens the file exclusively: while another program holds it, nothing changes.
        try {
            clsDatabaseBase::DateiPacken(file, password);
        } catch (const DbError& e) {
            // Only FileInUse gets the DBExclusive text; every other engine error is rethrown to
            // guarded.
            if (e.number() != DbErr::FileInUse)
                throw;
            return fail(GetLanguageText(QStringLiteral("DBExclusive"), QStringLiteral("cErrors")));
        }
        return int(LkhOk);
    });
}

int cmdRepair(const LkhArgs& args) {
    // --to is required and may be 0; RepairLostEntries receives it unchecked.
    const auto target = requiredId(args, QStringLiteral("to"));
    if (!target)
        return LkhUsage;
    return guarded([&] {
        clsStore store;
        if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Change))
            return int(LkhFailed);
        // A negative count means the repair failed; otherwise the number of moved entries is
        // printed, which may be 0.
        const long moved = RepairLostEntries(store, *target);
        if (moved < 0)
            return int(LkhFailed);
        LkhOut(QString::number(moved));
        return int(LkhOk);
    });
}

int cmdInfo(const LkhArgs& args) {
    return guarded([&] {
        clsStore store;
        if (!LkhOpenStore(store, args.positional.at(0), LkhStoreUse::Read))
            return int(LkhFailed);
        clsDbDatabase* db = store.db();
        // Folders and bookmarks are told apart by the Ordner column, in the same way as
        // childrenOf.
        const qint64 folders =
            db->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Ordner<>0")).toLongLong();
        const qint64 bookmarks =
            db->Scalar(QStringLiteral("SELECT count(*) FROM Favoriten WHERE Ordner=0")).toLongLong();
        const long trash = store.cDatabaseRead().GetTrashId();
        LkhOut(QStringLiteral("Datei: %1").arg(store.cDatabaseBase().strFilename()));
        LkhOut(QStringLiteral("Ordner: %1").arg(folders));
        LkhOut(QStringLiteral("Lesezeichen: %1").arg(bookmarks));
        // A trash id of 0 or less is shown as "keiner".
        LkhOut(QStringLiteral("Papierkorb: %1").arg(trash > 0 ? QString::number(trash) : QStringLiteral("keiner")));
        LkhOut(QStringLiteral("Kennwortschutz: %1")
                   .arg(store.cDatabaseBase().strPassword().isEmpty() ? QStringLiteral("nein") : QStringLiteral("ja")));
        return int(LkhOk);
    });
}

// Constructed before main runs. The fields hold name, usage, help, options that take a value,
// flags, least and most positional counts, and the handler.
const LkhRegistration regNew({QStringLiteral("new"),
                              QStringLiteral("FILE [--force]"),
                              QStringLiteral("create an empty store (--force replaces an existing file)"),
                              {},
                              {QStringLiteral("force")},
                              1,
                              1,
                              cmdNew});
const LkhRegistration regTree({QStringLiteral("tree"),
                               QStringLiteral("FILE [--ids] [--depth N]"),
                               QStringLiteral("print the tree in the configured order, two blanks per level"),
                               {QStringLiteral("depth")},
                               {QStringLiteral("ids")},
                               1,
                               1,
                               cmdTree});
// Three positional arguments: FILE, TITLE and URL.
const LkhRegistration regAdd(
    {QStringLiteral("add"),
     QStringLiteral("FILE --folder ID TITLE URL [--description T] [--keywords T] "
                    "[--rating N] [--force]"),
     QStringLiteral("add a bookmark (rating 0..4) and print its id; an entry of the same title "
                    "in the folder is reused unless --force"),
     {QStringLiteral("folder"), QStringLiteral("description"), QStringLiteral("keywords"), QStringLiteral("rating")},
     {QStringLiteral("force")},
     3,
     3,
     cmdAdd});
// Two positional arguments: FILE and TITLE.
const LkhRegistration regMkdir({QStringLiteral("mkdir"),
                                QStringLiteral("FILE --folder ID TITLE"),
                                QStringLiteral("add a folder and print its id (a folder of the same title is reused)"),
                                {QStringLiteral("folder")},
                                {},
                                2,
                                2,
                                cmdMkdir});
// Two positional arguments: FILE and ID.
const LkhRegistration regRm({QStringLiteral("rm"),
                             QStringLiteral("FILE ID [--for-good]"),
                             QStringLiteral("move an entry into the trash, or delete it (--for-good, or when it is in "
                                            "the trash already)"),
                             {},
                             {QStringLiteral("for-good")},
                             2,
                             2,
                             cmdRm});
// Three positional arguments: FILE, ID and TARGET, with no options.
const LkhRegistration
    regMv({QStringLiteral("mv"),
           QStringLiteral("FILE ID TARGET"),
           QStringLiteral("move an entry into the folder TARGET (a folder merges with one of the same "
                          "title when the answer is yes)"),
           {},
           {},
           3,
           3,
           cmdMv});
// One positional argument, the store file; the new password comes only from the environment.
const LkhRegistration regPasswd({QStringLiteral("passwd"),
                                 QStringLiteral("FILE [--remove]"),
                                 QStringLiteral("set the password from LKH_NEW_PASSWORD, or remove it (--remove)"),
                                 {},
                                 {QStringLiteral("remove")},
                                 1,
                                 1,
                                 cmdPasswd});
// One positional argument, the store file, with no options.
const LkhRegistration regCompact({QStringLiteral("compact"),
                                  QStringLiteral("FILE"),
                                  QStringLiteral("compact the store file, keeping its password"),
                                  {},
                                  {},
                                  1,
                                  1,
                                  cmdCompact});
// One positional argument; the target folder comes from --to.
const LkhRegistration regRepair({QStringLiteral("repair"),
                                 QStringLiteral("FILE --to ID"),
                                 QStringLiteral("hang entries that lost their way to the root into folder ID; print "
                                                "how many were moved"),
                                 {QStringLiteral("to")},
                                 {},
                                 1,
                                 1,
                                 cmdRepair});
// One positional argument, the store file, with no options.
const LkhRegistration regInfo({QStringLiteral("info"),
                               QStringLiteral("FILE"),
                               QStringLiteral("print counts of folders and bookmarks, the trash id and whether the "
                                              "store is password-protected"),
                               {},
                               {},
                               1,
                               1,
                               cmdInfo});

} // namespace
