#pragma once
// Opens addresses and stored bookmarks in a browser: the system's standard browser or one of the
// three browser slots, whose program is asked through clsDDE and started first when it does not
// run. Opening a bookmark stamps its last visit. Created at start-up as cExecuteBrowser.

#include <QString>
#include <QStringList>
#include <memory>

class BrowserTransport;
class clsDDE;
class clsStore;

class clsExecuteBrowser {
public:
    clsExecuteBrowser();
    ~clsExecuteBrowser();
    clsExecuteBrowser(const clsExecuteBrowser&) = delete;
    clsExecuteBrowser& operator=(const clsExecuteBrowser&) = delete;

    // Browser numbers: -1 the configured one, 0 the standard browser, 1 to 3 the browser slots.
    // Opens the bookmark's address and stamps its LastAccess; false for a folder, an unknown id,
    // an empty address, a slot without program, or when nothing could be handed on. The store
    // is the open store unless a tree with a store of its own passes that.
    bool ExecuteBookmark(long lngId, int intBrowser, clsStore* store = nullptr);
    // Opens an address; true when it was handed to a browser. An address starting with "-" is
    // refused, because a browser program would read it as an option. A browser slot's program
    // is started with the address; one that cannot be started is named in an error message.
    bool OpenURL(const QString& strURL, int lngBrowser);
    // The arguments a browser slot's program is started with to show an address.
    static QStringList BrowserArguments(const QString& strURL);
    // Starts the slot's program without arguments; false without an existing program file.
    bool StartBrowser(int enbBrowser);

    // The slot's program path from the settings, "" for other numbers.
    static QString ProgramPath(int intBrowser);

    clsDDE& DDE() { return *m_dde; }
    BrowserTransport& Transport() { return *m_transport; }
    // Replaces how browsers are reached (the GUI's desktop opener, a scripted one in tests).
    void setTransport(std::unique_ptr<BrowserTransport> transport);

private:
    std::unique_ptr<BrowserTransport> m_transport;
    std::unique_ptr<clsDDE> m_dde;
};
