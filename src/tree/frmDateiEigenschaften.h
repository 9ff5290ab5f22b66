/*
 * Declares the dialog that edits the open store's two target folders: one group box for global
 * shortcuts and one for the clipboard watcher. Each box offers either the current folder or a
 * specific folder named in a line edit that has its own button. The private helpers take one
 * Target at a time, so both boxes are built, filled, read and enabled by the same code.
 */
#pragma once
// The per-store properties: the folders that global shortcuts and the clipboard watcher add
// their bookmarks to.

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class frmDateiEigenschaften : public QDialog {
    Q_OBJECT
public:
    explicit frmDateiEigenschaften(QWidget* parent = nullptr);
    ~frmDateiEigenschaften() override;

    // Shown with exec(); edits the open store's two per-store folders.

    QTabWidget* tabProperties = nullptr;
    QGroupBox* fraShortcuts = nullptr;
    QRadioButton* optShortcutsCurrentFolder = nullptr;
    QRadioButton* optShortcutsSpecificFolder = nullptr;
    QLineEdit* txtShortcutsSpecificFolder = nullptr;
    QPushButton* cmdShortcutsSpecificFolder = nullptr;
    QGroupBox* fraClipboard = nullptr;
    QRadioButton* optClipboardCurrentFolder = nullptr;
    QRadioButton* optClipboardSpecificFolder = nullptr;
    QLineEdit* txtClipboardSpecificFolder = nullptr;
    QPushButton* cmdClipboardSpecificFolder = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdAbbrechen = nullptr;

    void cmdOK_Click();
    void cmdAbbrechen_Click();

private:
    // The four controls of one box; m_shortcuts and m_clipboard each hold one such set.
    struct Target {
        QRadioButton* optCurrent;
        QRadioButton* optSpecific;
        QLineEdit* txtFolder;
        QPushButton* cmdFolder;
    };
    QGroupBox* BuildTarget(const QString& strName, const QString& strTitle, Target& target);
    void ShowTarget(const Target& target, long lngFolder);
    static long ChosenFolder(const Target& target);
    static void EnableTarget(const Target& target);
    void StepTab(int intStep);

    Target m_shortcuts{};
    Target m_clipboard{};
};
