#pragma once
// Store dialog; its controls are built with the main window's dialogs. Shown with exec().

#include <QDialog>

class frmPasswortschutz : public QDialog {
    Q_OBJECT
public:
    explicit frmPasswortschutz(QWidget* parent = nullptr) : QDialog(parent) { setObjectName(QStringLiteral("frmPasswortschutz")); }
};
