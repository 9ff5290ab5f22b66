#pragma once
// TAppBar — docks a window at an edge of the screen as a bar. On X11 desktops whose window
// manager honours reserved strips the bar is a dock window that reserves its strip, so that
// maximised windows stay clear of it; elsewhere (Wayland, no window manager, one that ignores
// strips) it is a tool window kept at the edge, above the others when asked. Auto-hide shrinks
// it to a thin strip that opens when the pointer touches it and closes again when it leaves.
// Dragging the bar by its margin to another edge docks it there.

#include "desktop/clsAppBarGeometry.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QTimer;
class QWidget;

class TAppBar : public QObject {
    Q_OBJECT
public:
    explicit TAppBar(QObject* parent = nullptr);
    ~TAppBar() override;

    // Whether this desktop lets a bar reserve its edge. Tests put their answer in its place.
    static std::function<bool()>& EdgeReservable();

    // Attaches the bar to a top-level window, and lets it go again.
    void Extends(QWidget* window);
    void Detach();
    QWidget* Window() const { return m_window; }

    // Width at the left and right edge and height at the top and bottom edge, in pixels at 96
    // dots per inch.
    void setSizes(int intWidth, int intHeight);
    int intWidth() const { return m_intWidth; }
    int intHeight() const { return m_intHeight; }
    // The caller's behaviour flags, kept as given.
    void setFlags(qint64 lngFlags) { m_lngFlags = lngFlags; }
    qint64 lngFlags() const { return m_lngFlags; }
    // The settings section of the bar's own values (the sizes), read and written by the two
    // calls below.
    void setSettingsSection(const QString& strSection) { m_strSection = strSection; }
    void LoadSettings();
    void SaveSettings() const;

    AppBarEdge Edge() const { return m_edge; }
    void setEdge(AppBarEdge edge) { m_edge = edge; }
    bool AlwaysOnTop() const { return m_blnAlwaysOnTop; }
    void setAlwaysOnTop(bool v) { m_blnAlwaysOnTop = v; }
    bool AutoHide() const { return m_blnAutoHide; }
    void setAutoHide(bool v);

    // Places the window and applies the flags and the reservation.
    void UpdateBar();

    // The strip is reserved now (X11 with a window manager that honours it, auto-hide off).
    bool Reserved() const { return m_blnReserved; }
    // Shrunk to the thin strip (auto-hide, pointer away).
    bool Collapsed() const { return m_blnCollapsed; }
    // The whole bar, and the thin strip it shrinks to.
    QRect BarRect();
    QRect StripRect();
    static constexpr int kStrip = 4;
    // Milliseconds the pointer may be away before an auto-hiding bar shrinks.
    static constexpr int kHideDelay = 600;

    // What the pointer does to the bar; the window's events come here, tests call them directly.
    void PointerEntered();
    void PointerLeft();
    // The bar was dragged by its margin and let go at this point of the screen.
    void DroppedAt(const QPoint& globalPos);

Q_SIGNALS:
    void EdgeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect WorkArea();
    void Collapse();

    QPointer<QWidget> m_window;
    QTimer* m_hideTimer = nullptr;
    int m_intWidth = 150;
    int m_intHeight = 200;
    qint64 m_lngFlags = 0;
    QString m_strSection = QStringLiteral("AppBar");
    AppBarEdge m_edge = AppBarEdge::Right;
    bool m_blnAlwaysOnTop = true;
    bool m_blnAutoHide = false;
    bool m_blnReserved = false;
    bool m_blnCollapsed = false;
    bool m_blnDockType = false;
    QRect m_workArea;
    QPoint m_pressPos;
    bool m_blnPressed = false;
};
