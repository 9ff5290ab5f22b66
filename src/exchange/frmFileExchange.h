#pragma once
// The one-pane exchange dialogs with a file name: Netscape, Opera and XBEL, import and export. Each
// names its file, picks the store folder in an embedded tree and runs the front end; after a
// success it either says so and stays for more, or closes, as the user's settings say.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ctlBaumstruktur;

class frmFileExchange : public QDialog {
    Q_OBJECT
public:
    enum class Kind { ImportNetscape, ImportOpera, ExportNetscape, ExportOpera, ImportXBEL, ExportXBEL };

    frmFileExchange(Kind kind, QWidget* parent);

    Kind kind() const { return m_kind; }
    bool blnImport() const {
        return m_kind == Kind::ImportNetscape || m_kind == Kind::ImportOpera || m_kind == Kind::ImportXBEL;
    }

    // Import dialogs have lblImportFrom, lblImportTo and cmdImport; export dialogs lblExportTo,
    // lblExportWhat, chkOverwrite and cmdExport. The others stay null.
    QLabel* lblImportFrom = nullptr;
    QLabel* lblImportTo = nullptr;
    QLabel* lblExportTo = nullptr;
    QLabel* lblExportWhat = nullptr;
    QLineEdit* txtFilename = nullptr;
    QPushButton* cmdDurchsuchen = nullptr;
    ::ctlBaumstruktur* ctlBaumstruktur = nullptr;
    QCheckBox* chkOverwrite = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdSchliessen = nullptr;

public Q_SLOTS:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Browse();
    void Run();
    QString SettingKey() const;
    QString OverwriteKey() const;

    Kind m_kind;
};
