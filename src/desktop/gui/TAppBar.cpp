/*
 * Docks a widget as a bar at one screen edge and keeps it there. Extends attaches the widget and
 * filters its events; UpdateBar sets its window flags, dock type and geometry and sets or clears
 * the X11 strut. The filtered Enter and Leave events drive auto-hide between the full bar and a
 * kStrip-wide strip, with a single-shot timer between leaving and shrinking. A left-button drag
 * released far enough away moves the bar to the nearest edge of the screen under the pointer and
 * emits EdgeChanged. m_blnReserved records whether a strut is set, so only then do Detach and
 * UpdateBar clear it.
 */
#include "desktop/gui/TAppBar.h"

#include "core/modDesktopSupport.h"
#include "core/modSettingsStore.h"
#include "desktop/x11/X11AppBar.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

TAppBar::TAppBar(QObject* parent) : QObject(parent) {
    // Single-shot: each PointerLeft starts one countdown of kHideDelay, and PointerEntered stops
    // it, so moving out and back in quickly never shrinks the bar.
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(kHideDelay);
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        // A menu of the bar (its own or the tree's) keeps it open, and so does the pointer on it.
        if (!m_window || QApplication::activePopupWidget() || m_window->geometry().contains(QCursor::pos()))
            return;
        Collapse();
    });
}

TAppBar::~TAppBar() {
    Detach();
}

// The function object is shared storage. Only while nothing has been put there does it fall back
// to asking the X11 helper, and a value assigned through the returned reference replaces that
// fallback for every later call.
std::function<bool()>& TAppBar::EdgeReservable() {
    std::function<bool()>& probe = DesktopEdgeReservable();
    if (!probe)
        probe = [] { return X11AppBarAvailable(); };
    return probe;
}

void TAppBar::Extends(QWidget* window) {
    // Detaching first makes the previous window lose its filter and its reserved strip before the
    // new one is taken; a null window leaves the bar detached.
    Detach();
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

void TAppBar::Detach() {
    m_hideTimer->stop();
    if (!m_window)
        return;
    m_window->removeEventFilter(this);
    // An empty strut hands the edge back to the window manager; it is sent only if a reservation
    // was made.
    if (m_blnReserved)
        X11SetStrut(m_window, AppBarStrut{});
    m_blnReserved = false;
    m_window = nullptr;
}

void TAppBar::setSizes(int intWidth, int intHeight) {
    m_intWidth = intWidth;
    m_intHeight = intHeight;
}

void TAppBar::LoadSettings() {
    // The current sizes are the defaults for missing values. The clamp then keeps each within 40
    // to 2000: a stored width of 5 becomes 40, and one of 5000 becomes 2000.
    m_intWidth = int(GetSettingLong(m_strSection, QStringLiteral("Width"), m_intWidth));
    m_intHeight = int(GetSettingLong(m_strSection, QStringLiteral("Height"), m_intHeight));
    // A damaged value must not make the bar vanish or cover the screen.
    m_intWidth = std::clamp(m_intWidth, 40, 2000);
    m_intHeight = std::clamp(m_intHeight, 40, 2000);
}

void TAppBar::SaveSettings() const {
    SettingsBatch batch;
    SaveSettingLong(m_strSection, QStringLiteral("Width"), m_intWidth);
    SaveSettingLong(m_strSection, QStringLiteral("Height"), m_intHeight);
}

void TAppBar::setAutoHide(bool v) {
    // Switching auto-hide on starts collapsed, and switching it off expands; setting the same
    // value again leaves the collapsed state alone. Only the state changes here: UpdateBar applies
    // it to the window.
    if (v && !m_blnAutoHide)
        m_blnCollapsed = true;
    if (!v)
        m_blnCollapsed = false;
    m_blnAutoHide = v;
}

QRect TAppBar::WorkArea() {
    QScreen* screen = m_window && m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    // Without any screen a fixed 800 by 600 area stands in.
    if (!screen)
        return QRect(0, 0, 800, 600);
    // While the bar reserves its strip the work area leaves the strip out; the bar keeps to the
    // area it found before it reserved anything.
    if (!m_blnReserved || !m_workArea.isValid() || !screen->geometry().contains(m_workArea))
        m_workArea = screen->availableGeometry();
    return m_workArea;
}

QRect TAppBar::BarRect() {
    const qreal dpi = m_window ? m_window->logicalDpiX() : 96.0;
    // Width is the thickness at the left and right edges, height at the top and bottom; a window's
    // logical dpi scales it, and without a window 96 is used.
    const int thickness = AppBarScaled(AppBarVertical(m_edge) ? m_intWidth : m_intHeight, dpi);
    return AppBarRect(WorkArea(), m_edge, thickness);
}

QRect TAppBar::StripRect() {
    return AppBarRect(WorkArea(), m_edge, kStrip);
}

void TAppBar::UpdateBar() {
    if (!m_window)
        return;
    // Only a bar that stays open reserves its edge; an auto-hiding one would otherwise keep its
    // full strip reserved while shrunk.
    const bool reserve = !m_blnAutoHide && EdgeReservable()();
    const bool wasVisible = m_window->isVisible();

    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (m_blnAlwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    bool remap = m_window->windowFlags() != flags;
    // Window managers read the window type when they take a window on: a change needs the window
    // shown anew.
    if (reserve != m_blnDockType)
        remap = true;
    if (remap) {
        m_window->hide();
        m_window->setWindowFlags(flags);
        // winId makes Qt create the native window now, so X11SetDockType has a window to set the
        // type on after the flags change.
        m_window->winId();
        X11SetDockType(m_window, reserve);
        m_blnDockType = reserve;
    }

    const QRect bar = BarRect();
    m_window->setGeometry(m_blnAutoHide && m_blnCollapsed ? StripRect() : bar);
    // Only a window that was showing before the remap is shown again; a hidden one stays hidden.
    if (remap && wasVisible)
        m_window->show();

    if (reserve) {
        // The strut is given in coordinates of the whole virtual desktop; without a screen the
        // bar's own rectangle is used.
        const QRect root = m_window->screen() ? m_window->screen()->virtualGeometry() : bar;
        X11SetStrut(m_window, AppBarStrutPartial(root, bar, m_edge));
    } else if (m_blnReserved) {
        X11SetStrut(m_window, AppBarStrut{});
    }
    m_blnReserved = reserve;
}

void TAppBar::Collapse() {
    // Only an expanded auto-hiding bar shrinks.
    if (!m_blnAutoHide || m_blnCollapsed)
        return;
    m_blnCollapsed = true;
    if (m_window)
        m_window->setGeometry(StripRect());
}

void TAppBar::PointerEntered() {
    // The pending hide is cancelled even when the bar is not collapsed, so a return within
    // kHideDelay keeps it open.
    m_hideTimer->stop();
    if (!m_blnAutoHide || !m_blnCollapsed)
        return;
    m_blnCollapsed = false;
    if (m_window) {
        m_window->setGeometry(BarRect());
        m_window->raise();
    }
}

void TAppBar::PointerLeft() {
    // The timer runs only for an expanded auto-hiding bar; when it fires, the check in the
    // constructor's handler still keeps the bar open while a popup is up or the pointer is back on
    // it.
    if (m_blnAutoHide && !m_blnCollapsed)
        m_hideTimer->start();
}

void TAppBar::DroppedAt(const QPoint& globalPos) {
    // The screen under the drop point is used first, then the window's, then the primary one.
    // Dropping on the current edge changes nothing and emits no signal.
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = m_window && m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const AppBarEdge edge = AppBarNearestEdge(screen->geometry(), globalPos);
    if (edge == m_edge)
        return;
    m_edge = edge;
    UpdateBar();
    Q_EMIT EdgeChanged();
}

bool TAppBar::eventFilter(QObject* watched, QEvent* event) {
    // Events of other objects pass through untouched. For the bar's window the base result is
    // returned too, so the window still gets every event it is shown.
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        PointerEntered();
        break;
    case QEvent::Leave:
        PointerLeft();
        break;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m_blnPressed = true;
            m_pressPos = e->globalPosition().toPoint();
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_blnPressed && m_window)
            m_window->setCursor(Qt::SizeAllCursor);
        break;
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_blnPressed && e->button() == Qt::LeftButton) {
            m_blnPressed = false;
            if (m_window)
                m_window->unsetCursor();
            const QPoint pos = e->globalPosition().toPoint();
            // Manhattan distance: pressed at (100,100) and released at (103,104) gives 3 + 4 = 7,
            // which moves the bar only if the start-drag distance is 7 or less; a plain click
            // moves nothing.
            if ((pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
                DroppedAt(pos);
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
