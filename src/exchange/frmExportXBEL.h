#pragma once
// The dialog of the File menu's export item for XBEL files; see frmFileExchange.

#include "exchange/frmFileExchange.h"

class frmExportXBEL : public frmFileExchange {
    Q_OBJECT
public:
    explicit frmExportXBEL(QWidget* parent = nullptr) : frmFileExchange(Kind::ExportXBEL, parent) {}
};
