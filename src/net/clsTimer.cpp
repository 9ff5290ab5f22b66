/*
 * Wraps one coarse QTimer, and setInterval and setEnabled both re-arm it through Arm, which stops
 * it and starts it again only when enabled with a positive interval. The timeout handler checks
 * both conditions again before raising Timer.
 */
#include "net/clsTimer.h"

#include <QTimer>
#include <limits>

clsTimer::clsTimer(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_enabled && m_interval > 0)
            Q_EMIT Timer();
    });
}

clsTimer::~clsTimer() = default;

void clsTimer::setInterval(qint64 milliseconds) {
    // A negative interval is stored as 0, which Arm treats as switched off.
    m_interval = milliseconds < 0 ? 0 : milliseconds;
    Arm();
}

void clsTimer::setEnabled(bool v) {
    m_enabled = v;
    Arm();
}

void clsTimer::Restart() {
    setEnabled(false);
    setEnabled(true);
}

void clsTimer::Arm() {
    m_timer->stop();
    if (!m_enabled || m_interval <= 0)
        return;
    // QTimer takes an int of milliseconds: beyond that the limit is practically endless.
    const qint64 cap = std::numeric_limits<int>::max();
    m_timer->start(int(m_interval > cap ? cap : m_interval));
}
