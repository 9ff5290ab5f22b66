#pragma once
// Takes every link of an HTML page into a store folder: a local file or a page fetched from the
// Web. The download runs while the window stays responsive; "Schliessen" cancels it.

#include <QDialog>
#include <optional>

class clsWait;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ctlBaumstruktur;

class frmImportHTML : public QDialog {
    Q_OBJECT
public:
    explicit frmImportHTML(QWidget* parent = nullptr);

    // The longest a download may take as a whole, however slowly its data trickles in.
    static constexpr int kDownloadLimitSeconds = 300;
    // True while a page is being fetched.
    bool Downloading() const { return m_downloadLoop != nullptr; }

    QRadioButton* optLokaleDatei = nullptr;
    QRadioButton* optInternet = nullptr;
    QLabel* lblImportFrom = nullptr;
    QLineEdit* txtFilename = nullptr;
    QPushButton* cmdDurchsuchen = nullptr;
    QLabel* lblImportTo = nullptr;
    ::ctlBaumstruktur* ctlBaumstruktur = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdSchliessen = nullptr;

public Q_SLOTS:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Browse();
    void Run();
    void Close();
    void SaveValues();
    // The page's body; nullopt when the user cancelled.
    std::optional<QString> Download(const QString& strURL);

    clsWait* m_downloadLoop = nullptr;
    bool m_blnCancelled = false;
};
