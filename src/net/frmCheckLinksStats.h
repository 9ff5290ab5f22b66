#pragma once
// Sums up a finished link check: the checked links, and per kind of status how many links
// ended so, grouped as the status table groups them (a group's heading shows its sum).

#include "net/clsCheckLinksStatus.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

class frmCheckLinksStats : public QDialog {
    Q_OBJECT
public:
    explicit frmCheckLinksStats(QWidget* parent = nullptr);

    void SetValues(long lngTotal, const clsCheckLinksStatus::Counters& counters);

    // The caption and the number of a kind ("lblBez<Key>", "lbl<Key>").
    QLabel* lblBez(LinkStatusKind kind) const { return m_captions.at(size_t(kind)); }
    QLabel* lblCount(LinkStatusKind kind) const { return m_numbers.at(size_t(kind)); }
    // The heading of a group and its sum; nullptr for LinkStatusGroup::None.
    QLabel* lblGroupCount(LinkStatusGroup group) const;

    QLabel* lblBezChecked = nullptr;
    QLabel* lblChecked = nullptr;
    QPushButton* cmdDetails = nullptr;
    QPushButton* cmdClose = nullptr;

Q_SIGNALS:
    // A label or "Details" was clicked: show the details window.
    void ShowDetails();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLabel*, clsCheckLinksStatus::kKinds> m_captions{};
    std::array<QLabel*, clsCheckLinksStatus::kKinds> m_numbers{};
    QLabel* m_clientErrors = nullptr;
    QLabel* m_network = nullptr;
};
