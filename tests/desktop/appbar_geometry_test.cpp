// Where the docked bar sits, what it reserves, which edge a drop picks and what the stored edge
// codes mean.

#include "desktop/clsAppBarGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(AppBarGeometry, EdgeCodesMapToEdgesAndUnknownCodesToTheRight) {
    struct Row {
        long code;
        AppBarEdge edge;
    };
    const Row rows[] = {{0, AppBarEdge::Left},  {1, AppBarEdge::Top},   {2, AppBarEdge::Right},
                        {3, AppBarEdge::Bottom}, {5, AppBarEdge::Right}, {-1, AppBarEdge::Right},
                        {99, AppBarEdge::Right}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(AppBarEdgeFromCode(r.code), r.edge);
        if (r.code >= 0 && r.code <= 3)
            EXPECT_EQ(AppBarEdgeCode(r.edge), r.code);
    }
}

TEST(AppBarGeometry, BarSitsAtItsEdgeAndReservesExactlyItsStrip) {
    // A 1280x800 screen with a 30-pixel panel at the top: the work area starts below it.
    const QRect root(0, 0, 1280, 800);
    const QRect work(0, 30, 1280, 770);
    struct Row {
        const char* name;
        AppBarEdge edge;
        int thickness;
        QRect bar;
        AppBarStrut strut;
    };
    const Row rows[] = {
        {"right", AppBarEdge::Right, 150, QRect(1130, 30, 150, 770), {0, 150, 0, 0, 0, 0, 30, 799, 0, 0, 0, 0}},
        {"left", AppBarEdge::Left, 150, QRect(0, 30, 150, 770), {150, 0, 0, 0, 30, 799, 0, 0, 0, 0, 0, 0}},
        {"top", AppBarEdge::Top, 200, QRect(0, 30, 1280, 200), {0, 0, 230, 0, 0, 0, 0, 0, 0, 1279, 0, 0}},
        {"bottom", AppBarEdge::Bottom, 200, QRect(0, 600, 1280, 200), {0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 1279}},
        {"thicker than the screen", AppBarEdge::Right, 5000, QRect(0, 30, 1280, 770),
         {0, 1280, 0, 0, 0, 0, 30, 799, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QRect bar = AppBarRect(work, r.edge, r.thickness);
        EXPECT_EQ(bar, r.bar);
        EXPECT_EQ(AppBarStrutPartial(root, bar, r.edge), r.strut);
    }
}

TEST(AppBarGeometry, DroppedBarGoesToTheNearestEdge) {
    const QRect screen(0, 0, 1600, 900);
    struct Row {
        QPoint p;
        AppBarEdge edge;
    };
    const Row rows[] = {{{1590, 450}, AppBarEdge::Right}, {{5, 450}, AppBarEdge::Left},
                        {{800, 3}, AppBarEdge::Top},      {{800, 895}, AppBarEdge::Bottom},
                        // Relative to the screen's size: 100 px from the side of a wide screen is
                        // nearer than 80 px from its bottom.
                        {{1500, 820}, AppBarEdge::Right}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.p.x() << "," << r.p.y());
        EXPECT_EQ(AppBarNearestEdge(screen, r.p), r.edge);
    }
}

TEST(AppBarGeometry, SizesFollowTheScreensResolution) {
    EXPECT_EQ(AppBarScaled(150, 96), 150);
    EXPECT_EQ(AppBarScaled(150, 144), 225);
    EXPECT_EQ(AppBarScaled(200, 0), 200);
}

} // namespace
