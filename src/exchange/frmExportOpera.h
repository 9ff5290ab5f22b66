#pragma once
// The dialog of the File menu's export item for this format; see frmFileExchange.

#include "exchange/frmFileExchange.h"

class frmExportOpera : public frmFileExchange {
    Q_OBJECT
public:
    explicit frmExportOpera(QWidget* parent = nullptr) : frmFileExchange(Kind::ExportOpera, parent) {}
};
