/*
 * The tests pin two geometry helpers for screen capture. One turns a drag into the rectangle it
 * swept, inclusive of both corner pixels. The other scales a logical rectangle to the device
 * pixels it covers at a fractional ratio. Each test walks a table of cases through the helper.
 */
#include "output/screenarea.h"

#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(ScreenCaptureArea, DraggedAreaIncludesBothCornersInEitherDirection) {
    const struct {
        QPoint press, release;
        QRect area;
    } cases[] = {
        {{10, 20}, {110, 70}, QRect(10, 20, 101, 51)},
        {{110, 70}, {10, 20}, QRect(10, 20, 101, 51)},
        {{110, 20}, {10, 70}, QRect(10, 20, 101, 51)},
        {{5, 5}, {5, 5}, QRect(5, 5, 1, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(draggedArea(c.press, c.release), c.area);
}

TEST(ScreenCaptureArea, LogicalAreaBecomesTheDevicePixelsItCovers) {
    const struct {
        QRect area;
        qreal ratio;
        QRect device;
    } cases[] = {
        {QRect(10, 20, 101, 51), 1, QRect(10, 20, 101, 51)},
        {QRect(10, 20, 101, 51), 2, QRect(20, 40, 202, 102)},
        {QRect(0, 0, 3, 3), 1.5, QRect(0, 0, 5, 5)},  // 4.5 rounds up
        {QRect(1, 1, 2, 2), 1.5, QRect(2, 2, 3, 3)},  // 1.5 .. 4.5
        {QRect(3, 5, 1, 1), 1.25, QRect(4, 6, 1, 2)}, // 3.75 .. 5, 6.25 .. 7.5
    };
    for (const auto& c : cases)
        EXPECT_EQ(devicePixelArea(c.area, c.ratio), c.device) << c.ratio;
}

} // namespace
} // namespace scrapwell
