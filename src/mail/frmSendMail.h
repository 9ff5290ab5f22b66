#pragma once
// Sends the selected bookmark, the bookmarks of a folder, or a feedback mail by SMTP. Senders,
// recipients and the server are remembered in section "mail".

#include "mail/modSendLinks.h"

#include <QDialog>
#include <QPointer>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class clsDbDatabase;
class clsSendMail;

class frmSendMail : public QDialog {
    Q_OBJECT
public:
    explicit frmSendMail(QWidget* parent = nullptr);
    ~frmSendMail() override;

    // Subject and message from the entries.
    void SendThisItem(const QList<MailEntry>& entries);
    // Subject and message from bookmarks and folders (id, is a folder) of the store. With a
    // folder among them the window offers to include the subfolders' links.
    void SendLinks(clsDbDatabase* db, const QList<std::pair<long, bool>>& items);
    // A prepared error report or suggestion, addressed to the feedback address when one is set.
    void PrepareFeedback(FeedbackKind kind);

    // True after a mail went out (the window then closes).
    bool blnSent() const { return m_sent; }

    QGroupBox* fraHeader = nullptr;
    QGroupBox* fraServer = nullptr;
    QGroupBox* fraMessage = nullptr;
    QGroupBox* fraState = nullptr;
    QComboBox* cboSenderName = nullptr;
    QComboBox* cboSenderMail = nullptr;
    QComboBox* cboRecipientName = nullptr;
    QComboBox* cboRecipientMail = nullptr;
    QLineEdit* txtSubject = nullptr;
    QLineEdit* txtServer = nullptr;
    QPlainTextEdit* txtMessage = nullptr;
    // Shown while a folder is sent: whether its subfolders' links go into the message.
    QCheckBox* chkSubfolders = nullptr;
    QPlainTextEdit* txtState = nullptr;
    QPushButton* cmdSend = nullptr;
    QPushButton* cmdClose = nullptr;
    // How the last sending ended when it did not end with the window (a cancel).
    QLabel* lblStatus = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void InitLanguage();
    void cmdSend_Click();
    void FillList(QComboBox* box, const QString& strKey);
    void WriteList(QComboBox* box, const QString& strKey);
    void Placeholder(QComboBox* box);
    bool AutoIndent();
    void AddState(const QString& strText);
    void chkSubfolders_Toggled(bool blnChecked);
    QString LinksMessage() const;

    QPointer<clsSendMail> m_sender;
    bool m_sent = false;
    // The store and the entries of SendLinks, and the message last made from them.
    clsDbDatabase* m_db = nullptr;
    QList<std::pair<long, bool>> m_items;
    QString m_madeMessage;
};
