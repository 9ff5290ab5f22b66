#pragma once
// Entry dialog; its controls are built with the entry dialogs.

#include <QDialog>

class frmDateiEigenschaften : public QDialog {
    Q_OBJECT
public:
    explicit frmDateiEigenschaften(QWidget* parent = nullptr) : QDialog(parent) { setObjectName(QStringLiteral("frmDateiEigenschaften")); }

    // Shown with exec(); edits the open store's two per-store folders.
};
