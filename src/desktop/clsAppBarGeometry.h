#pragma once
// Where a bar docked at a screen edge sits, how much of the screen it reserves, and which edge a
// dragged bar lands on. Plain geometry, so that it is tested without a display.

#include <QPoint>
#include <QRect>
#include <array>

enum class AppBarEdge { Left = 0, Top = 1, Right = 2, Bottom = 3 };

// The remembered edge code: 0 left, 1 top, 2 right, 3 bottom. Any other code (the first start
// remembers 5) puts the bar at the right edge, where it covers the least of a left-to-right page.
AppBarEdge AppBarEdgeFromCode(long lngCode);
long AppBarEdgeCode(AppBarEdge edge);
bool AppBarVertical(AppBarEdge edge);

// The bar at the edge of the work area: the thickness is its width at the left and right edge,
// its height at the top and bottom edge; it spans the work area along the edge.
QRect AppBarRect(const QRect& workArea, AppBarEdge edge, int intThickness);

// The edge nearest to a point of the screen (a dragged bar is dropped there).
AppBarEdge AppBarNearestEdge(const QRect& screen, const QPoint& point);

// _NET_WM_STRUT_PARTIAL of a bar: left, right, top, bottom, then start and end of each along its
// edge, all measured from the edges of the whole desktop (root window), in device pixels.
using AppBarStrut = std::array<quint32, 12>;
AppBarStrut AppBarStrutPartial(const QRect& root, const QRect& bar, AppBarEdge edge);

// A size given for 96 dots per inch at the screen's logical resolution.
int AppBarScaled(int intPixelsAt96, qreal logicalDpi);
