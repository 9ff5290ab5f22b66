#pragma once
// Entry dialog; its controls are built with the entry dialogs.

#include <QDialog>

class frmMove : public QDialog {
    Q_OBJECT
public:
    explicit frmMove(QWidget* parent = nullptr) : QDialog(parent) { setObjectName(QStringLiteral("frmMove")); }

    // Shows the dialog modally for the entry to move.
    void setLngMoveWhat(long lngId) { m_lngMoveWhat = lngId; }
    // The chosen folder, 0 when cancelled.
    long lngMoveTo() const { return m_lngMoveTo; }

private:
    long m_lngMoveWhat = 0;
    long m_lngMoveTo = 0;
};
