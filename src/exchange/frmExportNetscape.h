#pragma once
// The dialog of the File menu's export item for this format; see frmFileExchange.

#include "exchange/frmFileExchange.h"

class frmExportNetscape : public frmFileExchange {
    Q_OBJECT
public:
    explicit frmExportNetscape(QWidget* parent = nullptr) : frmFileExchange(Kind::ExportNetscape, parent) {}
};
