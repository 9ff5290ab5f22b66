#pragma once
// The dialog of the File menu's import item for this format; see frmFileExchange.

#include "exchange/frmFileExchange.h"

class frmImportOpera : public frmFileExchange {
    Q_OBJECT
public:
    explicit frmImportOpera(QWidget* parent = nullptr) : frmFileExchange(Kind::ImportOpera, parent) {}
};
