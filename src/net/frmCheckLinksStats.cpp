/*
 * Builds a fixed-size grid of counts for a finished link check. A bold row holds the checked
 * total, then there is one row per status kind in the order clsCheckLinksStatus::Kinds gives, with
 * a bold heading row before each group. Captions and numbers are kept in arrays indexed by kind
 * and the two group headings in their own members, and SetValues fills them all. Any of these
 * labels emits ShowDetails when clicked, as the Details button does.
 */
#include "net/frmCheckLinksStats.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

frmCheckLinksStats::frmCheckLinksStats(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCheckLinksStats"));
    setWindowTitle(QStringLiteral("Links prüfen - Statistik"));
    auto* grid = new QGridLayout;
    // Column 0 keeps a minimum width so that captions placed in column 1 stand indented, while
    // unindented ones span columns 0 and 1.
    grid->setColumnMinimumWidth(0, 12);
    // A row of the grid: the caption (indented under a group heading) and the number.
    const auto pair = [this, grid](const QString& name, const QString& text, bool indented, bool heading) {
        const int row = grid->rowCount();
        auto* caption = new QLabel(text, this);
        caption->setObjectName(QStringLiteral("lblBez") + name);
        auto* number = new QLabel(QStringLiteral("0"), this);
        number->setObjectName(QStringLiteral("lbl") + name);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setMinimumWidth(60);
        // Both labels of a row get the hand cursor and this dialog as event filter, so a click on
        // either one reaches eventFilter.
        for (QLabel* l : {caption, number}) {
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
            if (heading) {
                QFont bold = l->font();
                bold.setBold(true);
                l->setFont(bold);
            }
        }
        if (indented)
            grid->addWidget(caption, row, 1);
        else
            grid->addWidget(caption, row, 0, 1, 2);
        grid->addWidget(number, row, 2);
        return std::pair{caption, number};
    };
    std::tie(lblBezChecked, lblChecked) =
        pair(QStringLiteral("Checked"), QStringLiteral("Geprüfte Links:"), false, true);
    // Tracks the group of the previous kind. A heading is added when the group changes to one
    // other than None, so the kinds of a group must follow each other in Kinds() to get a single
    // heading.
    LinkStatusGroup open = LinkStatusGroup::None;
    for (const LinkStatusKind kind : clsCheckLinksStatus::Kinds()) {
        // Example: kinds in the order A (None), B and C (ClientError), D (Network) give the rows
        // A, heading, B and C indented, heading, D indented.
        const LinkStatusGroup group = clsCheckLinksStatus::GroupOf(kind);
        if (group != open && group != LinkStatusGroup::None) {
            QLabel* sum = pair(clsCheckLinksStatus::GroupKey(group),
                               clsCheckLinksStatus::GroupCaption(group) + QLatin1Char(':'), false, true)
                              .second;
            (group == LinkStatusGroup::ClientError ? m_clientErrors : m_network) = sum;
        }
        open = group;
        const auto [caption, number] =
            pair(clsCheckLinksStatus::Key(kind), clsCheckLinksStatus::Caption(kind) + QLatin1Char(':'),
                 group != LinkStatusGroup::None, false);
        // .at checks the kind's index against the arrays of kKinds entries.
        m_captions.at(size_t(kind)) = caption;
        m_numbers.at(size_t(kind)) = number;
    }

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

QLabel* frmCheckLinksStats::lblGroupCount(LinkStatusGroup group) const {
    switch (group) {
    case LinkStatusGroup::ClientError:
        return m_clientErrors;
    case LinkStatusGroup::Network:
        return m_network;
    case LinkStatusGroup::None:
        break;
    }
    return nullptr;
}

// Example: if two ClientError kinds are counted 3 and 2, their rows show 3 and 2 and the group
// heading shows 5.
void frmCheckLinksStats::SetValues(long lngTotal, const clsCheckLinksStatus::Counters& counters) {
    lblChecked->setText(QString::number(lngTotal));
    long clientErrors = 0;
    long network = 0;
    for (const LinkStatusKind kind : clsCheckLinksStatus::Kinds()) {
        const long n = counters.at(size_t(kind));
        m_numbers.at(size_t(kind))->setText(QString::number(n));
        // Kinds that did not occur step back, so that the eye finds those that did.
        for (QLabel* l : {m_captions.at(size_t(kind)), m_numbers.at(size_t(kind))})
            l->setForegroundRole(n > 0 ? QPalette::WindowText : QPalette::PlaceholderText);
        const LinkStatusGroup group = clsCheckLinksStatus::GroupOf(kind);
        if (group == LinkStatusGroup::ClientError)
            clientErrors += n;
        else if (group == LinkStatusGroup::Network)
            network += n;
    }
    m_clientErrors->setText(QString::number(clientErrors));
    m_network->setText(QString::number(network));
}

bool frmCheckLinksStats::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse releases on labels are taken and swallowed. Every other event goes on to the base
    // class.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched)) {
        Q_EMIT ShowDetails();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
