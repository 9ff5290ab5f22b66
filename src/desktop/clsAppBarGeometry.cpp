#include "desktop/clsAppBarGeometry.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

AppBarEdge AppBarEdgeFromCode(long lngCode) {
    switch (lngCode) {
    case 0:
        return AppBarEdge::Left;
    case 1:
        return AppBarEdge::Top;
    case 3:
        return AppBarEdge::Bottom;
    default:
        return AppBarEdge::Right;
    }
}

long AppBarEdgeCode(AppBarEdge edge) {
    return long(edge);
}

bool AppBarVertical(AppBarEdge edge) {
    return edge == AppBarEdge::Left || edge == AppBarEdge::Right;
}

QRect AppBarRect(const QRect& workArea, AppBarEdge edge, int intThickness) {
    const int w = std::clamp(intThickness, 1, std::max(1, workArea.width()));
    const int h = std::clamp(intThickness, 1, std::max(1, workArea.height()));
    switch (edge) {
    case AppBarEdge::Left:
        return QRect(workArea.left(), workArea.top(), w, workArea.height());
    case AppBarEdge::Top:
        return QRect(workArea.left(), workArea.top(), workArea.width(), h);
    case AppBarEdge::Right:
        return QRect(workArea.right() - w + 1, workArea.top(), w, workArea.height());
    case AppBarEdge::Bottom:
        return QRect(workArea.left(), workArea.bottom() - h + 1, workArea.width(), h);
    }
    return workArea;
}

AppBarEdge AppBarNearestEdge(const QRect& screen, const QPoint& point) {
    // Distances relative to the screen's size, so that a wide screen does not favour top and
    // bottom.
    const double w = std::max(1, screen.width());
    const double h = std::max(1, screen.height());
    const double left = (point.x() - screen.left()) / w;
    const double right = (screen.right() - point.x()) / w;
    const double top = (point.y() - screen.top()) / h;
    const double bottom = (screen.bottom() - point.y()) / h;
    const double least = std::min({left, right, top, bottom});
    if (least == right)
        return AppBarEdge::Right;
    if (least == left)
        return AppBarEdge::Left;
    if (least == top)
        return AppBarEdge::Top;
    return AppBarEdge::Bottom;
}

AppBarStrut AppBarStrutPartial(const QRect& root, const QRect& bar, AppBarEdge edge) {
    AppBarStrut s{};
    const auto u = [](int v) { return quint32(std::max(0, v)); };
    switch (edge) {
    case AppBarEdge::Left:
        s[0] = u(bar.right() + 1 - root.left());
        s[4] = u(bar.top());
        s[5] = u(bar.bottom());
        break;
    case AppBarEdge::Right:
        s[1] = u(root.right() + 1 - bar.left());
        s[6] = u(bar.top());
        s[7] = u(bar.bottom());
        break;
    case AppBarEdge::Top:
        s[2] = u(bar.bottom() + 1 - root.top());
        s[8] = u(bar.left());
        s[9] = u(bar.right());
        break;
    case AppBarEdge::Bottom:
        s[3] = u(root.bottom() + 1 - bar.top());
        s[10] = u(bar.left());
        s[11] = u(bar.right());
        break;
    }
    return s;
}

int AppBarScaled(int intPixelsAt96, qreal logicalDpi) {
    if (logicalDpi <= 0)
        return intPixelsAt96;
    return int(std::lround(intPixelsAt96 * logicalDpi / 96.0));
}
