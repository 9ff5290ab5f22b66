#pragma once
// Entry dialog; its controls are built with the entry dialogs.

#include <QDialog>

class frmSelectFolder : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectFolder(QWidget* parent = nullptr) : QDialog(parent) { setObjectName(QStringLiteral("frmSelectFolder")); }

    bool blnCancel = true;
    long lngFolderId = 0;
    QString strFolderName;
    void ShowDialog() {}
    void setLngMoveWhat(long) {}
};
