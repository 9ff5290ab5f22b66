#pragma once
// Entry dialog; its controls are built with the entry dialogs.

#include <QDialog>

class frmBookmarkEigenschaften : public QDialog {
    Q_OBJECT
public:
    explicit frmBookmarkEigenschaften(QWidget* parent = nullptr) : QDialog(parent) { setObjectName(QStringLiteral("frmBookmarkEigenschaften")); }

    // Fills the dialog from the entry; the caller then shows it with exec().
    void ShowProperties(long lngId) { m_lngId = lngId; }

private:
    long m_lngId = 0;
};
