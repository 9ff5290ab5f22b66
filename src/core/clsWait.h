#pragma once
// The one way to wait for something while events go on: runs a nested event loop until the
// awaited thing has happened, a time limit has run out, or the wait is cancelled. Waits may
// nest. Every wait ends as soon as the application is asked to quit (the quit ends every
// running loop), and a wait that would start after that ends at once as cancelled, so nothing
// can keep a quitting program alive or run on behind its windows.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QEventLoop;

class clsWait : public QObject {
    Q_OBJECT
public:
    enum Result { Done, TimedOut, Cancelled };

    explicit clsWait(QObject* parent = nullptr);
    ~clsWait() override;

    // The awaited thing has happened; may be called before Run, then Run returns at once.
    void Finish();
    // Ends the wait as cancelled (from a handler that runs inside it).
    void Cancel();
    // The wait is cancelled when this object is destroyed while it runs: a wait never goes on
    // using something that is gone.
    void CancelWhenDestroyed(QObject* object);

    // Lets events run until Finish, the time limit (milliseconds; 0 for none) or a cancel.
    Result Run(qint64 lngTimeoutMs = 0);

    bool blnRunning() const { return m_loop != nullptr; }
    // The number of waits running now, innermost included.
    static int intRunning();
    // Cancels every running wait; each returns Cancelled once control comes back to it.
    static void CancelAll();

private:
    QEventLoop* m_loop = nullptr;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_timedOut = false;
};

// Defers the deletion of the main window until the application's loop has returned. Closing
// the main window while a nested wait or a modal dialog runs would otherwise free windows and
// objects that are still on the stack of that wait; instead the close quits the application,
// which ends every running loop, and the caller deletes the window after exec() has returned.
// blnQuitRequested tells the caller that the window went before the loop was even entered.
void QuitInsteadOfDeleting(QObject* mainWindow);
bool blnQuitRequested();
