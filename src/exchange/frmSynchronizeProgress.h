#pragma once
// Shows which source the synchronisation imports from while the store is being opened, and
// lets the user stop before the next rule.

#include "exchange/clsSynchronize.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

class frmSynchronizeProgress : public QDialog, public SyncProgressView {
    Q_OBJECT
public:
    explicit frmSynchronizeProgress(QWidget* parent = nullptr);

    // The object running the import, to which the cancel button speaks.
    clsSynchronize* SynchronizeClass() const { return m_running; }

    // SyncProgressView.
    void Show(clsSynchronize* running) override;
    void StartStep() override;
    void Close() override;

    QLabel* lblInfo = nullptr;
    QLabel* lblCaption = nullptr;
    QLabel* lblCurrentImport = nullptr;
    QPushButton* cmdCancel = nullptr;

Q_SIGNALS:
    // A rule's import is about to run; strSource is what the window shows for it.
    void StepStarted(const QString& strSource);

protected:
    void reject() override;

private:
    void Cancel();

    clsSynchronize m_own;
    clsSynchronize* m_running = nullptr;
    QStringList m_queue;
};
