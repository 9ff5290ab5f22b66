#pragma once
// Sets a folder check up, starts and cancels it and shows its progress. The window stands on
// its own: the owner passes the folder chosen in its tree, may give a folder chooser, and
// connects the signals (tree images, reload, browser, menus).

#include "net/clsCheckLinks.h"
#include "net/clsCheckLinksStatus.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class frmCheckLinksDetails;
class frmCheckLinksLog;
class frmCheckLinksStats;

class frmCheckLinks : public QDialog {
    Q_OBJECT
public:
    // lngFolder: the folder to check (the tree's selected folder, or the parent of the selected
    // entry), 0 for none.
    explicit frmCheckLinks(long lngFolder = 0, QWidget* parent = nullptr);
    ~frmCheckLinks() override;

    // Fills a folder box: its text becomes the title and its "tag" property the id. Without a
    // chooser the "..." buttons do nothing.
    std::function<void(QLineEdit* box)> SelectFolderInto;

    // The folder id kept in a box's tag.
    static long TagOf(const QLineEdit* box);
    static void SetTag(QLineEdit* box, long lngId);

    bool blnRunning() const;
    clsCheckLinks* cCheckLinks() const { return m_check; }
    long lngCounter(LinkStatusKind kind) const { return m_counter.at(size_t(kind)); }

    frmCheckLinksLog* LogWindow() const { return m_log; }
    frmCheckLinksStats* StatsWindow() const { return m_stats; }
    frmCheckLinksDetails* DetailsWindow() const { return m_details; }

    QLabel* lblBezCheckFolder = nullptr;
    QLineEdit* txtCheckFolder = nullptr;
    QToolButton* cmdCheckFolder = nullptr;
    QCheckBox* chkCheckSubfolders = nullptr;
    QCheckBox* chkMoveInvalid = nullptr;
    QLabel* lblBezMoveTo = nullptr;
    QLineEdit* txtMoveTo = nullptr;
    QToolButton* cmdMoveTo = nullptr;
    QLabel* lblBezAbfragen = nullptr;
    QLineEdit* txtThreads = nullptr;
    QLabel* lblBezTimeout = nullptr;
    QLineEdit* txtTimeout = nullptr;
    QCheckBox* chkRedirects = nullptr;
    QFrame* linSeparator1 = nullptr;
    QFrame* linSeparator2 = nullptr;
    QProgressBar* progCheck = nullptr;
    QLabel* lblStat = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdSchliessen = nullptr;

    void cmdStart_Click();
    void cmdSchliessen_Click();

Q_SIGNALS:
    // The tree node of a bookmark should show "not_found" (true) or "file" (false).
    void NodeStatus(const QString& strKey, bool blnNotFound);
    void NeedToReloadStruct();
    void OpenURL(const QString& strURL);
    void ExecuteBookmark(long lngId);
    void ShowBookmarkProperties(long lngId);
    // The dialog was closed (its settings are saved); the owner may delete it.
    void DialogClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc does what the Schliessen button does: cancels a running check, else closes.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitLanguage();
    void LoadSettings(long lngFolder);
    void SaveSettings();
    void SetRunning(bool blnRunning);
    void ShowFolder(QLineEdit* box, long lngId);
    void OnProgress(int intChecked, int intTotal, const QString& strURL, long lngStatus, long lngBookmarkId,
                    const QString& strStatusLine);
    void ShowStats(int intTotal);
    void txtThreads_Change();
    void chkMoveInvalid_Click();

    QPointer<clsCheckLinks> m_check;
    clsCheckLinksStatus::Counters m_counter{};
    frmCheckLinksLog* m_log = nullptr;
    frmCheckLinksStats* m_stats = nullptr;
    frmCheckLinksDetails* m_details = nullptr;
    bool m_closed = false;
};
