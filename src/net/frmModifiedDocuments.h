#pragma once
// Lists the bookmarks whose documents the server reported as changed within the last N days,
// from the Last-Modified dates the link checker stored.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class frmModifiedDocuments : public QDialog {
    Q_OBJECT
public:
    explicit frmModifiedDocuments(QWidget* parent = nullptr);
    ~frmModifiedDocuments() override;

    // Fills the list for the number of days in the day box.
    void FillList();

    QLabel* lblBezIntro = nullptr;
    QLabel* lblBez1 = nullptr;
    QLineEdit* txtModifiedIn = nullptr;
    QLabel* lblBez2 = nullptr;
    QTreeWidget* lstEntries = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void txtModifiedIn_Change();
    bool m_saved = false;
};
