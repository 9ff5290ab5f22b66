#pragma once
// "Über Linkhort": the program, its version and the libraries it runs on.

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    ~frmAbout() override;

    QLabel* lblIcon = nullptr;
    QLabel* lblProgram = nullptr;
    QLabel* lblWebPage = nullptr;
    QTreeWidget* lstLibraries = nullptr;
    QPushButton* cmdOK = nullptr;
};
