#pragma once
// The dialog of the File menu's import item for XBEL files; see frmFileExchange.

#include "exchange/frmFileExchange.h"

class frmImportXBEL : public frmFileExchange {
    Q_OBJECT
public:
    explicit frmImportXBEL(QWidget* parent = nullptr) : frmFileExchange(Kind::ImportXBEL, parent) {}
};
