#pragma once
// Copies a folder tree of another store file into the open store: the other store's folders on
// the left (opened with a session of their own), the target folder on the right.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class ctlBaumstruktur;

class frmImportLinkhort : public QDialog {
    Q_OBJECT
public:
    explicit frmImportLinkhort(QWidget* parent = nullptr);

    // Shows the store file's folders on the left, or empties the tree when there is no such file.
    void LoadFile(const QString& strFilename);

    QLabel* lblImportFrom = nullptr;
    QLineEdit* txtFilename = nullptr;
    QPushButton* cmdDurchsuchen = nullptr;
    ctlBaumstruktur* ctlBaumstrukturImport = nullptr;
    QLabel* lblImportTo = nullptr;
    ctlBaumstruktur* ctlBaumstrukturCurrent = nullptr;
    QSplitter* fraTrenn = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdSchliessen = nullptr;

public Q_SLOTS:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Browse();
    void Run();

    QString m_strLoaded;
    QString m_strRemembered;
};
