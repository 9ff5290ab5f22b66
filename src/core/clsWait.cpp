#include "core/clsWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <vector>

namespace {
std::vector<clsWait*>& runningWaits() {
    static std::vector<clsWait*> waits;
    return waits;
}

class QuitOnDelete : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::DeferredDelete)
            return QObject::eventFilter(watched, event);
        s_quitRequested = true;
        clsWait::CancelAll();
        // exit, not quit: quit may be refused by windows. Before any loop runs there is nothing
        // to end, and an exit then would make the first loop of the program return at once.
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(0);
        return true;
    }

public:
    static inline bool s_quitRequested = false;
};
} // namespace

clsWait::clsWait(QObject* parent) : QObject(parent) {}

clsWait::~clsWait() {
    // A wait destroyed from inside its own loop (its parent went) ends that loop first.
    std::erase(runningWaits(), this);
    Cancel();
}

void clsWait::Finish() {
    m_finished = true;
    if (m_loop)
        m_loop->quit();
}

void clsWait::Cancel() {
    m_cancelled = true;
    if (m_loop)
        m_loop->quit();
}

void clsWait::CancelWhenDestroyed(QObject* object) {
    if (object)
        connect(object, &QObject::destroyed, this, &clsWait::Cancel);
}

clsWait::Result clsWait::Run(qint64 lngTimeoutMs) {
    if (!m_finished && !m_cancelled && !m_loop) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, this, [this, &loop] {
            m_timedOut = true;
            loop.quit();
        });
        if (lngTimeoutMs > 0)
            limit.start(int(qMin<qint64>(lngTimeoutMs, std::numeric_limits<int>::max())));
        m_loop = &loop;
        runningWaits().push_back(this);
        const QPointer<clsWait> alive(this);
        // The loop also ends without any of the three when the application quits, and does not
        // start at all once it has been asked to: both count as a cancel.
        loop.exec();
        if (!alive)
            return Cancelled;
        std::erase(runningWaits(), this);
        m_loop = nullptr;
    }
    if (m_finished)
        return Done;
    if (m_timedOut)
        return TimedOut;
    m_cancelled = true;
    return Cancelled;
}

int clsWait::intRunning() {
    return int(runningWaits().size());
}

void clsWait::CancelAll() {
    const std::vector<clsWait*> waits = runningWaits();
    for (clsWait* wait : waits)
        wait->Cancel();
}

void QuitInsteadOfDeleting(QObject* mainWindow) {
    QuitOnDelete::s_quitRequested = false;
    if (mainWindow)
        mainWindow->installEventFilter(new QuitOnDelete(mainWindow));
}

bool blnQuitRequested() {
    return QuitOnDelete::s_quitRequested;
}
