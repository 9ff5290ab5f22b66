#pragma once
// The synchronisation rules of the open store: each ties one of its folders to a favorites
// folder, a bookmark file or another store file, filled from there when the store is opened and
// written out there before it is closed.

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class clsSynchronize;

// The Browser numbers of the two browser profiles; 1 to 4 are the file and folder kinds.
constexpr int kSyncFirefox = 5;
constexpr int kSyncChromium = 6;

struct SyncRule {
    long lngId = 0;
    // 1 favorites folder, 2 Netscape file, 3 Opera hotlist, 4 another store file, 5 Firefox
    // profile folder (import only), 6 Chromium profile folder.
    int intBrowser = 0;
    QString strPath;
    long lngSynchronizeWhat = 1;
    bool blnImport = false;
    bool blnExport = false;
    bool blnOverwrite = false;
};

// What a window shows while ImportAll runs; the GUI's progress window, none in the tool.
class SyncProgressView {
public:
    virtual ~SyncProgressView() = default;
    // Before the first rule; running is the object whose CancelImport the view may call.
    virtual void Show(clsSynchronize* running) = 0;
    // Before each rule, in the order the rules run.
    virtual void StartStep() = 0;
    virtual void Close() = 0;
};

class clsSynchronize : public QObject {
    Q_OBJECT
public:
    explicit clsSynchronize(QObject* parent = nullptr);

    // Raises GetRule for every rule, in the order they were created.
    void GetAllRules();
    long CreateRule(int intSynchronisierenMit, const QString& strPath, long lngSynchronizeWhat, bool blnImport,
                    bool blnExport, bool blnOverwrite);
    void EditRule(long lngId, int intSynchronisierenMit, const QString& strPath, long lngSynchronizeWhat,
                  bool blnImport, bool blnExport, bool blnOverwrite);
    void DeleteRule(long lngId);
    std::optional<SyncRule> Rule(long lngId) const;
    // The rules that import (blnImport) or export, in the order ImportAll and ExportAll visit them.
    QList<SyncRule> Rules(bool blnImport) const;

    // Imports every importing rule after asking, when the user wants to be asked. A rule whose
    // folder is gone is skipped with a warning; each rule's import is all or nothing; a failing
    // rule does not stop the others. Returns the number of rules that ran.
    int ImportAll(SyncProgressView* progress = nullptr);
    // The same for the exporting rules, without a progress view.
    int ExportAll();
    // Asks a running ImportAll to stop before its next rule.
    void CancelImport() { m_blnCancel = true; }
    bool CancelRequested() const { return m_blnCancel; }
    bool Running() const { return m_blnRunning; }

    static QString TitleForSynchronizeWith(int intNumber);
    static QString LKHFolderTitle(long lngId);

Q_SIGNALS:
    void GetRule(long lngId, const QString& strSynchronizeWith, const QString& strPath,
                 const QString& strSynchronizeWhat, bool blnImport, bool blnExport, bool blnOverwrite);

private:
    void RaiseGetRule(const SyncRule& rule);
    // False, after one warning naming the rule, when the rule's folder no longer exists.
    bool FolderStillThere(const SyncRule& rule) const;
    bool ImportRule(const SyncRule& rule);
    bool ExportRule(const SyncRule& rule);

    bool m_blnCancel = false;
    bool m_blnRunning = false;
};
