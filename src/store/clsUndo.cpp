/*
 * Records undo steps on the Favoriten table through temporary triggers of the store's connection,
 * and writes a step's old or new row states back on undo or redo. Install builds the triggers and
 * the three notes tables, and rebuilds them when the column list changes. BeginStep of the
 * outermost step clears the notes and puts a row into lkhUndoOn, which switches the triggers on.
 * EndStep reads the notes into a step with the rows' current states. Apply checks every touched
 * row against the state the step left before it writes, all in one transaction, and each store's
 * stack lives in a static hash until DropStoreUndo.
 */
#include "store/clsUndo.h"

#include "core/clsErrors.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {
// Enough for a working session; an emptied trash or an import keeps its rows in memory.
constexpr int kMaxSteps = 100;

// Embedded double quotes are doubled, so a"b becomes "a""b".
QString quote(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The prefix goes before the quotes: prefix "OLD." with columns Id and Parent gives
// OLD."Id",OLD."Parent".
QString columnList(const QStringList& columns, const QString& prefix = QString()) {
    QStringList out;
    for (const QString& c : columns)
        out << prefix + quote(c);
    return out.join(QLatin1Char(','));
}

// Matches the name without regard to case; -1 when the column is absent.
int indexOf(const QStringList& columns, const char* name) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A Null and an empty text are different values to the store and to the row's owner.
bool same(const QVariant& a, const QVariant& b) {
    // Both the type and the nullness must match, so a Null text and an empty text differ, and so
    // do values of different types.
    return a.isNull() == b.isNull() && a.typeId() == b.typeId() && a == b;
}

// Lists of different lengths never count as the same row.
bool sameRow(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!same(a.at(i), b.at(i)))
            return false;
    return true;
}

// Reads by position, so the values follow the order of the SELECT's column list.
QVariantList readRow(clsDbRecordset& rs, int count) {
    QVariantList v;
    v.reserve(count);
    for (int i = 0; i < count; ++i)
        v << rs.Field(i);
    return v;
}

// No value when no row with that Id exists; otherwise the row in the order of columns.
std::optional<QVariantList> currentRow(clsDbDatabase* db, const QStringList& columns, qint64 id) {
    auto rs = db->OpenRecordset(QStringLiteral("SELECT %1 FROM Favoriten WHERE Id=?").arg(columnList(columns)),
                                {qlonglong(id)});
    if (rs->EOF_())
        return std::nullopt;
    return readRow(*rs, int(columns.size()));
}
} // namespace

QString clsUndo::RefusedUndoText() {
    return QStringLiteral("Der letzte Schritt kann nicht rückgängig gemacht werden: Die betroffenen Einträge wurden "
                          "inzwischen geändert (zum Beispiel von einem anderen Programm). Es wurde nichts verändert.");
}

QString clsUndo::RefusedRedoText() {
    return QStringLiteral("Der Schritt kann nicht wiederhergestellt werden: Die betroffenen Einträge wurden "
                          "inzwischen geändert (zum Beispiel von einem anderen Programm). Es wurde nichts verändert.");
}

// Null without a store or without an open connection.
clsDbDatabase* clsUndo::db() const {
    return m_store ? m_store->db() : nullptr;
}

// Empty when there is no connection.
QStringList clsUndo::CurrentColumns() const {
    QStringList out;
    if (clsDbDatabase* d = db())
        for (const DbColumnInfo& c : d->Columns(QStringLiteral("Favoriten")))
            out << c.strName;
    return out;
}

void clsUndo::Install(clsDbDatabase* d) {
    const QStringList columns = CurrentColumns();
    // The triggers are kept only when all three exist and were built from the same column list,
    // because each one names the columns it copies.
    const bool present =
        d->Scalar(
             QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type='trigger' AND name LIKE 'lkhUndo%'"))
            .toInt() == 3;
    if (present && columns == m_installedColumns)
        return;
    // Temporary objects live only in this connection: no other program and no copy of the file
    // ever sees them. The first old state of a row wins; later changes in the same step only
    // change its new state, which is read when the step ends.
    for (const char* t : {"lkhUndoIns", "lkhUndoUpd", "lkhUndoDel"})
        d->Execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(QLatin1String(t)));
    for (const char* t : {"lkhUndoIds", "lkhUndoOld", "lkhUndoOn"})
        d->Execute(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QLatin1String(t)));
    // The primary key on Id allows one note per row, so only the first write to a row is noted.
    d->Execute(QStringLiteral("CREATE TEMP TABLE lkhUndoIds (Id INTEGER PRIMARY KEY, existed INTEGER)"));
    // WHERE 0 copies the column layout of Favoriten without any rows.
    d->Execute(QStringLiteral("CREATE TEMP TABLE lkhUndoOld AS SELECT * FROM main.Favoriten WHERE 0"));
    // The triggers act only while this table has a row, so writes outside a step are not noted.
    d->Execute(QStringLiteral("CREATE TEMP TABLE lkhUndoOn (x INTEGER)"));
    const QString on = QStringLiteral("EXISTS (SELECT 1 FROM temp.lkhUndoOn)");
    // Runs after the insert and notes the new Id with existed 0. A row deleted and then inserted
    // again with the same Id keeps its first note, existed 1, and its old state.
    d->Execute(QStringLiteral("CREATE TEMP TRIGGER lkhUndoIns AFTER INSERT ON main.Favoriten WHEN %1 "
                              "BEGIN INSERT OR IGNORE INTO lkhUndoIds (Id, existed) VALUES (NEW.Id, 0); END")
                   .arg(on));
    // BEFORE, so that OLD is the state before the write. The guard copies a row's old state only
    // once; a row inserted earlier in the same step gets no old state and counts as not having
    // existed.
    for (const auto& [name, event] : {std::pair{"lkhUndoUpd", "UPDATE"}, std::pair{"lkhUndoDel", "DELETE"}})
        d->Execute(QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON main.Favoriten WHEN %3 AND NOT EXISTS "
                                  "(SELECT 1 FROM temp.lkhUndoIds WHERE Id=OLD.Id) BEGIN "
                                  "INSERT INTO lkhUndoOld (%4) VALUES (%5); "
                                  "INSERT INTO lkhUndoIds (Id, existed) VALUES (OLD.Id, 1); END")
                       .arg(QLatin1String(name), QLatin1String(event), on, columnList(columns),
                            columnList(columns, QStringLiteral("OLD."))));
    // Install compares this list with the current columns the next time it runs.
    m_installedColumns = columns;
}

// Only the outermost call takes the caption and resets the notes; nested calls only count. The
// count also rises without a connection, so the matching EndStep stays balanced.
void clsUndo::BeginStep(const QString& strCaption) {
    if (m_depth++ > 0)
        return;
    m_strCaption = strCaption;
    clsDbDatabase* d = db();
    if (!d)
        return;
    try {
        Install(d);
        // Notes left over from an earlier step are cleared before recording is switched on.
        d->Execute(QStringLiteral("DELETE FROM temp.lkhUndoIds"));
        d->Execute(QStringLiteral("DELETE FROM temp.lkhUndoOld"));
        d->Execute(QStringLiteral("DELETE FROM temp.lkhUndoOn"));
        d->Execute(QStringLiteral("INSERT INTO temp.lkhUndoOn VALUES (1)"));
    } catch (...) {
        // The count goes back down because the scope that failed to begin never reaches its
        // EndStep.
        --m_depth;
        throw;
    }
}

void clsUndo::EndStep(bool blnKeep) {
    // A surplus EndStep at depth zero is ignored, and only the outermost one reads the notes.
    if (m_depth == 0 || --m_depth > 0)
        return;
    clsDbDatabase* d = db();
    if (!d || m_installedColumns.isEmpty())
        return;
    const QStringList columns = m_installedColumns;
    // The step keeps the column list it was recorded with; Apply refuses it once the table's
    // columns differ.
    UndoStepRecord step{m_strCaption, columns, {}};
    try {
        ReadStep(d, step, blnKeep);
    } catch (const DbError&) {
        // The connection changed under the step (the store was rewritten with a new password):
        // what it noted is gone, and so is the step.
        m_installedColumns.clear();
        return;
    }
    // A step that changed nothing is not pushed, so the redo stack stays as it is.
    if (step.rows.isEmpty())
        return;
    m_undo << step;
    // A new step makes every redo step invalid. Past 100 steps the oldest is dropped, so the 101st
    // step removes the first.
    m_redo.clear();
    while (m_undo.size() > kMaxSteps)
        m_undo.removeFirst();
}

void clsUndo::ReadStep(clsDbDatabase* d, UndoStepRecord& step, bool blnKeep) {
    const QStringList& columns = step.columns;
    if (blnKeep) {
        // Recording stops before the reads, so an error while reading does not leave the triggers
        // noting later writes.
        d->Execute(QStringLiteral("DELETE FROM temp.lkhUndoOn"));
        const int idIndex = indexOf(columns, "Id");
        QHash<qint64, QVariantList> old;
        for (auto rs = d->OpenRecordset(QStringLiteral("SELECT %1 FROM temp.lkhUndoOld").arg(columnList(columns)));
             !rs->EOF_(); rs->MoveNext()) {
            QVariantList v = readRow(*rs, int(columns.size()));
            old.insert(v.at(idIndex).toLongLong(), v);
        }
        QHash<qint64, QVariantList> now;
        // Rows deleted during the step are missing here, so they get no new state.
        for (auto rs = d->OpenRecordset(QStringLiteral("SELECT %1 FROM main.Favoriten WHERE Id IN "
                                                       "(SELECT Id FROM temp.lkhUndoIds)")
                                            .arg(columnList(columns)));
             !rs->EOF_(); rs->MoveNext()) {
            QVariantList v = readRow(*rs, int(columns.size()));
            now.insert(v.at(idIndex).toLongLong(), v);
        }
        // Each touched Id, in ascending order: the old state is missing for rows inserted during
        // the step, and the new state is missing for rows deleted during it.
        for (auto rs = d->OpenRecordset(QStringLiteral("SELECT Id FROM temp.lkhUndoIds ORDER BY Id")); !rs->EOF_();
             rs->MoveNext()) {
            UndoRow row;
            row.lngId = rs->Int64(0);
            if (old.contains(row.lngId))
                row.before = old.value(row.lngId);
            if (now.contains(row.lngId))
                row.after = now.value(row.lngId);
            // A row inserted and deleted within the step has neither state and is dropped, as is a
            // row written back to equal values.
            const bool unchanged =
                row.before.has_value() == row.after.has_value() && (!row.before || sameRow(*row.before, *row.after));
            if (!unchanged)
                step.rows << row;
        }
    }
    // The notes are cleared in every case, so that EndStep(false) throws away what was noted.
    d->Execute(QStringLiteral("DELETE FROM temp.lkhUndoOn"));
    d->Execute(QStringLiteral("DELETE FROM temp.lkhUndoIds"));
    d->Execute(QStringLiteral("DELETE FROM temp.lkhUndoOld"));
}

bool clsUndo::Apply(const UndoStepRecord& step, bool blnUndo) {
    clsDbDatabase* d = db();
    const QStringList& columns = step.columns;
    // A step recorded with a different column list would write values into the wrong columns, so
    // it is refused.
    if (!d || CurrentColumns() != columns)
        return false;
    const int parentIndex = indexOf(columns, "Parent");
    QSet<qint64> ids;
    for (const UndoRow& row : step.rows)
        ids.insert(row.lngId);

    auto trans = d->BeginTrans();
    for (const UndoRow& row : step.rows) {
        // For an undo, the state the step left is its after side, and the state to restore is its
        // before side.
        const std::optional<QVariantList>& expected = blnUndo ? row.after : row.before;
        const std::optional<QVariantList>& target = blnUndo ? row.before : row.after;
        const std::optional<QVariantList> current = currentRow(d, columns, row.lngId);
        // A row must still exist, or still be absent, just as the step left it.
        if (expected.has_value() != current.has_value())
            return false;
        // For a row the step inserted or deleted, its existence is all that is checked.
        if (!expected || !target)
            continue;
        // Only the values the step changed must still be as it left them: a visit or a link
        // check since then does not stand in the way.
        for (int i = 0; i < columns.size(); ++i)
            if (!same(expected->at(i), target->at(i)) && !same(current->at(i), expected->at(i)))
                return false;
    }
    // Writing begins only once every row has passed the check.
    for (const UndoRow& row : step.rows) {
        const std::optional<QVariantList>& expected = blnUndo ? row.after : row.before;
        const std::optional<QVariantList>& target = blnUndo ? row.before : row.after;
        if (!target) {
            d->Execute(QStringLiteral("DELETE FROM Favoriten WHERE Id=?"), {qlonglong(row.lngId)});
        } else if (!expected) {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            d->Execute(QStringLiteral("INSERT INTO Favoriten (%1) VALUES (%2)")
                           .arg(columnList(columns), marks.join(QLatin1Char(','))),
                       *target);
        } else {
            // Only the columns the step changed are set, so values changed since then in other
            // columns stay as they are.
            QStringList sets;
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i)
                if (!same(expected->at(i), target->at(i))) {
                    sets << quote(columns.at(i)) + QStringLiteral("=?");
                    values << target->at(i);
                }
            values << qlonglong(row.lngId);
            d->Execute(QStringLiteral("UPDATE Favoriten SET %1 WHERE Id=?").arg(sets.join(QLatin1Char(','))), values);
        }
    }
    // The tree must stay whole: nothing may come back into a folder that is gone, and no entry
    // another program put into a folder may be left without it.
    for (const UndoRow& row : step.rows) {
        const std::optional<QVariantList>& target = blnUndo ? row.before : row.after;
        if (target && parentIndex >= 0) {
            // Parent 0 is the top level and needs no folder row.
            const qint64 parent = target->at(parentIndex).toLongLong();
            if (parent != 0 &&
                !d->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Id=?"), {qlonglong(parent)}).isValid())
                return false;
        } else if (!target &&
                   d->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Parent=?"), {qlonglong(row.lngId)})
                       .isValid()) {
            // Returning here destroys the transaction uncommitted, so everything this call wrote
            // is rolled back.
            return false;
        }
    }
    trans->Commit();
    // The set holds each Id once, but in no fixed order, hence the sort.
    m_lastIds = QList<qint64>(ids.begin(), ids.end());
    std::sort(m_lastIds.begin(), m_lastIds.end());
    return true;
}

// Nothing happens while a step records. A refusal clears the whole undo stack but leaves the redo
// stack as it is.
clsUndo::Result clsUndo::Undo() {
    if (m_undo.isEmpty() || Recording())
        return Result::Nothing;
    if (!Apply(m_undo.constLast(), true)) {
        m_undo.clear();
        cErrors->Warning(RefusedUndoText(), QLatin1String(kMessageCaption));
        return Result::Refused;
    }
    m_redo << m_undo.takeLast();
    return Result::Done;
}

// The same as Undo, with the stacks swapped.
clsUndo::Result clsUndo::Redo() {
    if (m_redo.isEmpty() || Recording())
        return Result::Nothing;
    if (!Apply(m_redo.constLast(), false)) {
        m_redo.clear();
        cErrors->Warning(RefusedRedoText(), QLatin1String(kMessageCaption));
        return Result::Refused;
    }
    m_undo << m_redo.takeLast();
    return Result::Done;
}

void clsUndo::Clear() {
    m_undo.clear();
    m_redo.clear();
    m_lastIds.clear();
    // Resetting the count ends any recording that was open.
    m_depth = 0;
    // The triggers went with the connection; a new one gets its own.
    m_installedColumns.clear();
}

namespace {
// Built on first use; the stacks it points to are deleted only by DropStoreUndo.
QHash<clsStore*, clsUndo*>& undoStacks() {
    static QHash<clsStore*, clsUndo*> stacks;
    return stacks;
}
} // namespace

clsUndo& StoreUndo(clsStore* store) {
    // operator[] first inserts a null entry, which is then filled with a new stack.
    clsUndo*& undo = undoStacks()[store];
    if (!undo)
        undo = new clsUndo(store);
    return *undo;
}

void DropStoreUndo(clsStore* store) {
    // take removes the entry; when the store has no stack it yields null, and deleting null does
    // nothing.
    delete undoStacks().take(store);
}

clsUndoStep::clsUndoStep(clsStore* store, const QString& strCaption) {
    // Without a store or a connection m_undo stays null, and the destructor and Commit then do
    // nothing.
    if (!store || !store->db())
        return;
    m_undo = &StoreUndo(store);
    // If this throws, the constructor throws and the destructor never runs; BeginStep takes back
    // its own count.
    m_undo->BeginStep(strCaption);
}

clsUndoStep::~clsUndoStep() {
    if (!m_undo || m_done)
        return;
    try {
        // Without Commit the notes are thrown away. Exceptions are swallowed because the
        // destructor may run while another one unwinds.
        m_undo->EndStep(false);
    } catch (...) {
        // The work failed already; its error is the one the user sees.
    }
}

void clsUndoStep::Commit() {
    if (!m_undo || m_done)
        return;
    // Set before EndStep, so that if EndStep throws the destructor does not end the step a second
    // time.
    m_done = true;
    m_undo->EndStep(true);
}
