#pragma once
// The dialog of the File menu's import item for this format; see frmFileExchange.

#include "exchange/frmFileExchange.h"

class frmImportNetscape : public frmFileExchange {
    Q_OBJECT
public:
    explicit frmImportNetscape(QWidget* parent = nullptr) : frmFileExchange(Kind::ImportNetscape, parent) {}
};
