#pragma once
// Every checked address as it comes in, with OK or Fehler.

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class frmCheckLinksLog : public QDialog {
    Q_OBJECT
public:
    explicit frmCheckLinksLog(QWidget* parent = nullptr);
    ~frmCheckLinksLog() override;

    // Adds one line and selects it.
    void AddLine(const QString& strLine);
    void Clear();

    QLabel* lblBez = nullptr;
    QListWidget* lstLog = nullptr;
    QPushButton* cmdHide = nullptr;

Q_SIGNALS:
    // A line was double-clicked: open this address in the standard browser.
    void OpenURL(const QString& strURL);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void lstLog_DblClick(QListWidgetItem* item);
};
