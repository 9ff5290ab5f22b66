#pragma once
// Sums up a finished link check: the checked links and the four failure counters.

#include <QDialog>

class QLabel;
class QPushButton;

class frmCheckLinksStats : public QDialog {
    Q_OBJECT
public:
    explicit frmCheckLinksStats(QWidget* parent = nullptr);

    void SetValues(long lngTotal, long lngUnreachable, long lngNotFound, long lngServerError, long lngUnknown,
                   long lngNotChecked = 0);

    QLabel* lblBezChecked = nullptr;
    QLabel* lblChecked = nullptr;
    QLabel* lblBezUnreachable = nullptr;
    QLabel* lblUnreachable = nullptr;
    QLabel* lblBezNotFound = nullptr;
    QLabel* lblNotFound = nullptr;
    QLabel* lblBezServerError = nullptr;
    QLabel* lblServerError = nullptr;
    QLabel* lblBezUnknown = nullptr;
    QLabel* lblUnknown = nullptr;
    // Addresses that are not fetched at all (mailto:, javascript: ...).
    QLabel* lblBezNotChecked = nullptr;
    QLabel* lblNotChecked = nullptr;
    QPushButton* cmdDetails = nullptr;
    QPushButton* cmdClose = nullptr;

Q_SIGNALS:
    // A label or "Details" was clicked: show the details window.
    void ShowDetails();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
