#pragma once
// The conversation with a browser by service name, topic and item. Each call sets up the
// conversation it needs; only one exists at a time. What carries it is a DdeTransport: on this
// platform a browser "answers" while its program runs, and WWW_OpenURL starts the program with
// the address.

#include <QString>
#include <memory>

class BrowserTransport;
class clsExecuteBrowser;

class DdeTransport {
public:
    virtual ~DdeTransport() = default;
    // Opens a conversation with the service on the topic; false when no server answers.
    virtual bool LinkOpen(const QString& strService, const QString& strTopic) = 0;
    // Ends the open conversation, if any.
    virtual void LinkClose() = 0;
    // Requests an item in the open conversation and gives the server's text answer.
    virtual QString LinkRequest(const QString& strItem) = 0;
};

// Browser services mapped onto their program slots: a service answers while a process of the
// slot's program runs; WWW_OpenURL starts the program with the address (and --new-window when
// a new window is asked for); WWW_GetWindowInfo answers with the page the browser shows, read
// from the browser's own session file or debugging endpoint (see clsBrowserPage.h).
class clsDdeProcessTransport : public DdeTransport {
public:
    // Without a process view the launcher's current one is asked at each call, so that a
    // replaced launcher transport is never used after it is gone.
    explicit clsDdeProcessTransport(BrowserTransport* processes = nullptr) : m_processes(processes) {}
    bool LinkOpen(const QString& strService, const QString& strTopic) override;
    void LinkClose() override;
    QString LinkRequest(const QString& strItem) override;

    // The program path of the slot behind a service name, "" when none.
    static QString ProgramOfService(const QString& strService);

private:
    BrowserTransport* Processes() const;

    BrowserTransport* m_processes;
    QString m_strProgram;
    QString m_strTopic;
};

class clsDDE {
public:
    explicit clsDDE(clsExecuteBrowser* parent);
    ~clsDDE();

    clsExecuteBrowser* Parent() const { return m_parent; }
    void setTransport(std::unique_ptr<DdeTransport> transport) { m_transport = std::move(transport); }
    DdeTransport* Transport() const { return m_transport.get(); }

    // "iexplore", "Netscape", "Opera" for 1 to 3, "" otherwise.
    static QString ServiceName(int intBrowser);

    // Proves that the browser's server is there, starting the browser first when asked and
    // waiting up to intStartWaitMs for it to answer.
    bool InitiateSession(int enBrowser, bool blnExecuteBrowserIfNeeded);
    // Asks the browser to show the address; false when its server did not answer.
    bool OpenURL(int lngBrowser, const QString& strURL);
    // The address and the title of the page the browser's last active window shows; "" when
    // the browser tells nothing.
    QString GetURL(int enbBrowser);
    QString GetTitle(int enbBrowser);
    // The fields of a window-information reply: quoted texts separated by commas, the address
    // first and the title second.
    static QString AddressOfWindowInfo(const QString& strReply);
    static QString TitleOfWindowInfo(const QString& strReply);

    // How long a freshly started browser is given to answer.
    int intStartWaitMs = 7000;

private:
    QString WindowInfo(int enbBrowser);

    clsExecuteBrowser* m_parent;
    std::unique_ptr<DdeTransport> m_transport;
};
