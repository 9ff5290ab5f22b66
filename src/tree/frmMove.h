#pragma once
// The move dialog: the folder an entry goes to, chosen in a folders-only tree on the open store
// that leaves the entry itself (and for a folder what lies below it) out.

#include <QDialog>

class QLabel;
class QPushButton;
class ctlBaumstruktur;

class frmMove : public QDialog {
    Q_OBJECT
public:
    explicit frmMove(QWidget* parent = nullptr);
    ~frmMove() override;

    // Shows the dialog modally for the entry to move.
    void setLngMoveWhat(long lngId);
    long lngMoveWhat() const { return m_lngMoveWhat; }
    // The chosen folder, 0 when cancelled.
    long lngMoveTo() const { return m_lngMoveTo; }

    void InitLanguage();

    QLabel* lblMoveTo = nullptr;
    ::ctlBaumstruktur* ctlBaumstruktur = nullptr;
    QPushButton* cmdVerschieben = nullptr;
    QPushButton* cmdAbbrechen = nullptr;

    void cmdVerschieben_Click();
    void cmdAbbrechen_Click();
    // Esc and closing the window are Cancel.
    void reject() override;

private:
    long m_lngMoveWhat = 0;
    long m_lngMoveTo = 0;
};
