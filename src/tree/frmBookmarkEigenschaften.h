#pragma once
// The properties of one bookmark on three tabs: title, address and rating; description and
// keywords; the dates and the link-check result.

#include <QDialog>
#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class frmBookmarkEigenschaften : public QDialog {
    Q_OBJECT
public:
    explicit frmBookmarkEigenschaften(QWidget* parent = nullptr);
    ~frmBookmarkEigenschaften() override;

    // Fills the dialog from the entry; the caller then shows it with exec().
    void ShowProperties(long lngId);
    long lngId() const { return m_lngId; }
    void InitLanguage();

    // "dd.mm.yyyy", or "-" for the record's empty date.
    static QString DateText(const QDateTime& dat);

    QTabWidget* tabProperties = nullptr;
    QWidget* fraSimple = nullptr;
    QWidget* fraExtended = nullptr;
    QWidget* fraInfos = nullptr;
    QLabel* lblTitle = nullptr;
    QLineEdit* txtTitle = nullptr;
    QLabel* lblURL = nullptr;
    QLineEdit* txtURL = nullptr;
    QLabel* lblBewertung = nullptr;
    QComboBox* cboBewertung = nullptr;
    QLabel* lblBeschreibung = nullptr;
    QPlainTextEdit* txtBeschreibung = nullptr;
    QLabel* lblKurzwort = nullptr;
    QLineEdit* txtKurzwort = nullptr;
    QLabel* lblStichworte = nullptr;
    QPlainTextEdit* txtStichworte = nullptr;
    QLabel* lblBezAdded = nullptr;
    QLabel* lblAdded = nullptr;
    QLabel* lblBezEdited = nullptr;
    QLabel* lblEdited = nullptr;
    QLabel* lblBezLastAccess = nullptr;
    QLabel* lblLastAccess = nullptr;
    QLabel* lblBezLastCheck = nullptr;
    QLabel* lblLastCheck = nullptr;
    QLabel* lblBezHTTPStatus = nullptr;
    QLabel* lblHTTPStatus = nullptr;
    QLabel* lblBezLastModified = nullptr;
    QLabel* lblLastModified = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StepTab(int intStep);
    void ShowTabOf(QWidget* field);
    void AddMnemonicsAcrossTabs();

    long m_lngId = 0;
    // Tab order across the tabs, as if all fields were on one page.
    QList<QWidget*> m_focusOrder;
    QHash<QWidget*, QWidget*> m_pageOf;
};
