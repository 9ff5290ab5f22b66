#pragma once
// The program's interval timer: raises Timer every Interval milliseconds while enabled.
// Switching it off and on again starts a full interval afresh, so a caller that restarts it on
// every sign of life gets a limit measured from the last one. An interval of 0 never fires.

#include <QObject>

class QTimer;

class clsTimer : public QObject {
    Q_OBJECT
public:
    explicit clsTimer(QObject* parent = nullptr);
    ~clsTimer() override;

    qint64 Interval() const { return m_interval; }
    void setInterval(qint64 milliseconds);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool v);
    // Off and on again: the next Timer comes a full Interval from now.
    void Restart();

Q_SIGNALS:
    void Timer();

private:
    void Arm();

    QTimer* m_timer;
    qint64 m_interval = 0;
    bool m_enabled = false;
};
