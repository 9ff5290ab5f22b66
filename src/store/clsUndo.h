#pragma once
// Undo and redo of the user's changes to the tree of one open store. A step is recorded at the
// row level: while a step records, triggers of this connection (temporary, so no other program
// and no file ever sees them) note the first old state of every Favoriten row that is inserted,
// changed or deleted; at its end the rows' new states are read. Undo writes the old states back
// in one transaction, redo the new ones. Any command, the record of the edit panel, an import or
// a paste of addresses becomes one step by running inside a clsUndoStep:
//
//     clsUndoStep step(store, QStringLiteral("Einfügen"));
//     ... any writes, in as many transactions as they need ...
//     step.Commit();              // without it nothing is recorded
//
// A step only fits the store while the values it changed are still what it left: another
// program (or a write that records no step) may have changed them since. Such an undo or redo is
// refused with a message and changes nothing. The stack belongs to the open store: closing or
// opening a store clears it, so rows of an emptied trash are kept in memory until then.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class clsDbDatabase;
class clsStore;

struct UndoRow {
    qint64 lngId = 0;
    std::optional<QVariantList> before; // no value: the row did not exist
    std::optional<QVariantList> after;
};

struct UndoStepRecord {
    QString strCaption;
    QStringList columns; // of Favoriten when the step was recorded; Id is the first
    QList<UndoRow> rows;
};

class clsUndo {
public:
    explicit clsUndo(clsStore* store) : m_store(store) {}

    enum class Result { Done, Nothing, Refused };

    // Recording; steps nest, the outermost one makes the undo step. EndStep(false) forgets what
    // was noted (the work failed and rolled back).
    void BeginStep(const QString& strCaption);
    void EndStep(bool blnKeep);
    bool Recording() const { return m_depth > 0; }

    bool CanUndo() const { return !m_undo.isEmpty(); }
    bool CanRedo() const { return !m_redo.isEmpty(); }
    QString UndoCaption() const { return m_undo.isEmpty() ? QString() : m_undo.constLast().strCaption; }
    QString RedoCaption() const { return m_redo.isEmpty() ? QString() : m_redo.constLast().strCaption; }
    int UndoCount() const { return int(m_undo.size()); }
    // Ids of the rows the last undone or redone step touched.
    QList<qint64> LastIds() const { return m_lastIds; }

    // Refusals are shown through the prompt service; a refused step is dropped (with the steps
    // below it, which build on it).
    Result Undo();
    Result Redo();
    void Clear();

    static QString RefusedUndoText();
    static QString RefusedRedoText();

private:
    clsDbDatabase* db() const;
    QStringList CurrentColumns() const;
    void Install(clsDbDatabase* db);
    // Reads what the recording noted into the step (nothing unless blnKeep) and clears the notes.
    void ReadStep(clsDbDatabase* db, UndoStepRecord& step, bool blnKeep);
    // Writes one side of the step; false (nothing written) when the other side no longer fits.
    bool Apply(const UndoStepRecord& step, bool blnUndo);

    clsStore* m_store;
    int m_depth = 0;
    QString m_strCaption;
    QStringList m_installedColumns;
    QList<UndoStepRecord> m_undo;
    QList<UndoStepRecord> m_redo;
    QList<qint64> m_lastIds;
};

// The undo stack of a store, made on first use; it goes with the store.
clsUndo& StoreUndo(clsStore* store);
void DropStoreUndo(clsStore* store);

// One recording scope: records a step unless it ends without Commit (an exception, a cancel).
// Without an open store it does nothing.
class clsUndoStep {
public:
    clsUndoStep(clsStore* store, const QString& strCaption);
    ~clsUndoStep();
    clsUndoStep(const clsUndoStep&) = delete;
    clsUndoStep& operator=(const clsUndoStep&) = delete;
    void Commit();

private:
    clsUndo* m_undo = nullptr;
    bool m_done = false;
};
