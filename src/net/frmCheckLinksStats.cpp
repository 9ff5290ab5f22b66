#include "net/frmCheckLinksStats.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmCheckLinksStats::frmCheckLinksStats(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCheckLinksStats"));
    setWindowTitle(QStringLiteral("Links prüfen - Statistik"));
    auto* grid = new QGridLayout;
    const auto pair = [this, grid](QLabel*& caption, QLabel*& number, const char* name, const QString& text) {
        const int row = grid->rowCount();
        caption = new QLabel(text, this);
        caption->setObjectName(QStringLiteral("lblBez") + QLatin1String(name));
        number = new QLabel(QStringLiteral("0"), this);
        number->setObjectName(QStringLiteral("lbl") + QLatin1String(name));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setMinimumWidth(60);
        for (QLabel* l : {caption, number}) {
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
        }
        grid->addWidget(caption, row, 0);
        grid->addWidget(number, row, 1);
    };
    pair(lblBezChecked, lblChecked, "Checked", QStringLiteral("Geprüfte Links:"));
    pair(lblBezUnreachable, lblUnreachable, "Unreachable", QStringLiteral("Server nicht verfügbar:"));
    pair(lblBezNotFound, lblNotFound, "NotFound", QStringLiteral("Datei nicht gefunden:"));
    pair(lblBezServerError, lblServerError, "ServerError", QStringLiteral("Interner Server-Fehler:"));
    pair(lblBezUnknown, lblUnknown, "Unknown", QStringLiteral("Unbekannt:"));
    pair(lblBezNotChecked, lblNotChecked, "NotChecked", QStringLiteral("Nicht geprüft:"));

    cmdDetails = new QPushButton(QStringLiteral("&Details"), this);
    cmdDetails->setObjectName(QStringLiteral("cmdDetails"));
    cmdClose = new QPushButton(QStringLiteral("&Schliessen"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDetails);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdDetails, &QPushButton::clicked, this, &frmCheckLinksStats::ShowDetails);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void frmCheckLinksStats::SetValues(long lngTotal, long lngUnreachable, long lngNotFound, long lngServerError,
                                   long lngUnknown, long lngNotChecked) {
    lblChecked->setText(QString::number(lngTotal));
    lblUnreachable->setText(QString::number(lngUnreachable));
    lblNotFound->setText(QString::number(lngNotFound));
    lblServerError->setText(QString::number(lngServerError));
    lblUnknown->setText(QString::number(lngUnknown));
    lblNotChecked->setText(QString::number(lngNotChecked));
}

bool frmCheckLinksStats::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched)) {
        Q_EMIT ShowDetails();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
