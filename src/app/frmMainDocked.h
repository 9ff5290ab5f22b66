#pragma once
// frmMainDocked — a compact window with nothing but a tree of the open store, docked at an edge
// of the screen like a task bar while the main window is minimised. Its tree borrows the main
// window's store session; the main window hands it every store it opens or closes.

#include <QWidget>

class QAction;
class QMenu;
class TAppBar;
class ctlBaumstruktur;

class frmMainDocked : public QWidget {
    Q_OBJECT
public:
    explicit frmMainDocked(QWidget* parent = nullptr);
    ~frmMainDocked() override;

    ::ctlBaumstruktur* ctlBaumstruktur = nullptr;
    QMenu* mnuPopup = nullptr;
    QAction* mnuPOnTop = nullptr;
    QAction* mnuPAutoHide = nullptr;
    QAction* mnuPSchliessen = nullptr;

    TAppBar* AppBar() const { return m_appBar; }
    // The open store changed: the tree shows the session as it is now.
    void ReloadStore();
    // What the options dialog changed about docking reaches the bar, the menu and the tree.
    void ApplySettings();
    // Sets the menu's checks from the bar.
    void UpdateMenuChecks();
    void mnuPOnTop_Click();
    void mnuPAutoHide_Click();

Q_SIGNALS:
    // The window closed (the main window comes back then).
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void InitLanguage();
    void Layout();

    TAppBar* m_appBar = nullptr;
    bool m_blnUnloaded = false;
};
