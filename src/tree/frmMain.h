#pragma once
// The main window. The tree control and the edit panel are placed into it by their own parts.

#include <QMainWindow>

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Brings the window to the front (a second start of the program asks for this).
    void ActivateFromOutside();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void InitLanguage();
};
