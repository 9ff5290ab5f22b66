#pragma once
// Store dialog; its controls are built with the main window's dialogs. Shown with exec().

#include <QDialog>

class frmRepairDB : public QDialog {
    Q_OBJECT
public:
    explicit frmRepairDB(QWidget* parent = nullptr) : QDialog(parent) { setObjectName(QStringLiteral("frmRepairDB")); }
};
