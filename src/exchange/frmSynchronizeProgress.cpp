/*
 * A fixed-size progress window that the synchronisation import drives through its SyncProgressView
 * calls. The constructor builds the labels and the cancel button, then fills m_queue with one
 * display title per rule from its own clsSynchronize's Rules(true) and shows the first. Show
 * records the running clsSynchronize so that Cancel has an object to speak to. Each StartStep
 * takes the next title off the queue, shows and signals it, and lets pending events run. Close
 * forgets the runner and hides, after which Cancel does nothing.
 */
#include "exchange/frmSynchronizeProgress.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmSynchronizeProgress::frmSynchronizeProgress(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSynchronizeProgress"));
    // CustomizeWindowHint with only the title hint leaves the title bar without a close button, so
    // closing goes through Cancel or Close.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Synchronisieren"));
    lblInfo = new QLabel(QStringLiteral("Diese Linkhort Datenbank wird mit externen Bookmark-Verwaltungen "
                                        "synchronisiert. Bitte haben Sie einen Moment Geduld."),
                         this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblCaption = new QLabel(QStringLiteral("Es wird synchronisiert mit:"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCurrentImport = new QLabel(this);
    lblCurrentImport->setObjectName(QStringLiteral("lblCurrentImport"));
    QFont bold = lblCurrentImport->font();
    bold.setBold(true);
    lblCurrentImport->setFont(bold);
    cmdCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* current = new QHBoxLayout;
    current->addWidget(lblCaption);
    current->addWidget(lblCurrentImport, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addSpacing(6);
    layout->addLayout(current);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(380, 150);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSynchronizeProgress::Cancel);

    // Titles are queued in the order Rules(true) returns them and each StartStep consumes one, so
    // the label matches a step only while the import runs the same rules in this order.
    for (const SyncRule& rule : m_own.Rules(true))
        m_queue << clsSynchronize::TitleForSynchronizeWith(rule.intBrowser);
    // value(0) yields an empty string when there are no rules, where at(0) would assert.
    lblCurrentImport->setText(m_queue.value(0));
}

void frmSynchronizeProgress::Show(clsSynchronize* running) {
    m_running = running;
    show();
}

void frmSynchronizeProgress::StartStep() {
    // When more steps start than titles were queued, the label is cleared and an empty source is
    // signalled rather than failing.
    const QString source = m_queue.isEmpty() ? QString() : m_queue.takeFirst();
    lblCurrentImport->setText(source);
    Q_EMIT StepStarted(source);
    // Lets the new label repaint and a pending click on the cancel button be handled before the
    // step's work starts.
    QCoreApplication::processEvents();
}

void frmSynchronizeProgress::Close() {
    // With m_running null, a later cancel by button or Esc returns at once.
    m_running = nullptr;
    hide();
}

void frmSynchronizeProgress::reject() {
    // Esc is the cancel button: it asks, it does not close the window under a running import.
    Cancel();
}

void frmSynchronizeProgress::Cancel() {
    if (!m_running)
        return;
    // m_running is checked again after the question because the modal box runs its own event loop,
    // during which Close may have cleared it.
    if (cErrors->Ask(QStringLiteral("Wollen Sie wirklich abbrechen?\r\nHinweis: Der Import, der im Moment noch "
                                    "läuft, wird noch fertig ausgeführt."),
                     QStringLiteral("Abbrechen")) &&
        m_running)
        m_running->CancelImport();
}
