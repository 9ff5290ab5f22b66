/*
 * Keeps one line per checked address and opens an address on double-click. AddLine appends the
 * line and selects it, so the view follows the newest entry. A double-click cuts the line at its
 * last " (" and emits OpenURL with the rest. The position is saved on hide and on destruction.
 */
#include "net/frmCheckLinksLog.h"

#include "core/gui/modWindowsGui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmCheckLinksLog::frmCheckLinksLog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCheckLinksLog"));
    setWindowTitle(QStringLiteral("Links prüfen - Log"));
    lblBez = new QLabel(QStringLiteral("Log des Linkcheckers"), this);
    lblBez->setObjectName(QStringLiteral("lblBez"));
    lstLog = new QListWidget(this);
    lstLog->setObjectName(QStringLiteral("lstLog"));
    cmdHide = new QPushButton(QStringLiteral("&Verstecken"), this);
    cmdHide->setObjectName(QStringLiteral("cmdHide"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdHide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblBez);
    layout->addWidget(lstLog, 1);
    layout->addLayout(buttons);

    connect(cmdHide, &QPushButton::clicked, this, &QWidget::hide);
    connect(lstLog, &QListWidget::itemDoubleClicked, this, &frmCheckLinksLog::lstLog_DblClick);
    resize(420, 300);
    LoadPos(this, 4830, 3510);
}

frmCheckLinksLog::~frmCheckLinksLog() {
    SavePos(this);
}

// Hiding is how cmdHide closes the window, so the position is saved here too.
void frmCheckLinksLog::hideEvent(QHideEvent* event) {
    SavePos(this);
    QDialog::hideEvent(event);
}

void frmCheckLinksLog::AddLine(const QString& strLine) {
    lstLog->addItem(strLine);
    lstLog->setCurrentRow(lstLog->count() - 1);
}

void frmCheckLinksLog::Clear() {
    lstLog->clear();
}

void frmCheckLinksLog::lstLog_DblClick(QListWidgetItem* item) {
    if (!item || item->text().isEmpty())
        return;
    const QString text = item->text();
    const qsizetype cut = text.lastIndexOf(QLatin1String(" ("));
    Q_EMIT OpenURL(cut >= 0 ? text.left(cut) : text);
}
