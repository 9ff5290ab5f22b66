#pragma once
// The exchange dialogs with a browser profile: import from a Firefox or Chromium profile and
// export to a Chromium profile. Like the file dialogs, with a profile folder instead of a file;
// the folder starts as the one used last, else the browser's default profile. The export merges
// into the browser's bookmarks unless "replace" is ticked.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ctlBaumstruktur;

class frmBrowserProfileExchange : public QDialog {
    Q_OBJECT
public:
    enum class Kind { ImportFirefox, ImportChromium, ExportChromium };

    frmBrowserProfileExchange(Kind kind, QWidget* parent);

    Kind kind() const { return m_kind; }
    bool blnImport() const { return m_kind != Kind::ExportChromium; }

    QLabel* lblProfile = nullptr;
    QLineEdit* txtProfile = nullptr;
    QPushButton* cmdDurchsuchen = nullptr;
    QLabel* lblFolder = nullptr;
    ::ctlBaumstruktur* ctlBaumstruktur = nullptr;
    // Export only: the folder replaces the profile's bookmarks (after a question) instead of
    // being merged into them.
    QCheckBox* chkErsetzen = nullptr;
    QPushButton* cmdRun = nullptr; // "Importieren" or "Exportieren"
    QPushButton* cmdSchliessen = nullptr;

public Q_SLOTS:
    void done(int result) override;

private:
    void Browse();
    void Run();
    QString SettingKey() const;

    Kind m_kind;
};

class frmImportFirefox : public frmBrowserProfileExchange {
    Q_OBJECT
public:
    explicit frmImportFirefox(QWidget* parent = nullptr) : frmBrowserProfileExchange(Kind::ImportFirefox, parent) {}
};

class frmImportChromium : public frmBrowserProfileExchange {
    Q_OBJECT
public:
    explicit frmImportChromium(QWidget* parent = nullptr) : frmBrowserProfileExchange(Kind::ImportChromium, parent) {}
};

class frmExportChromium : public frmBrowserProfileExchange {
    Q_OBJECT
public:
    explicit frmExportChromium(QWidget* parent = nullptr) : frmBrowserProfileExchange(Kind::ExportChromium, parent) {}
};
