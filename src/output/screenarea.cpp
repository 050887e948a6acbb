/*
 * Turns a press and a release into an upright rectangle, and scales a logical rectangle to device
 * pixels by rounding both of its edges rather than its size.
 */
#include "output/screenarea.h"

#include <algorithm>

namespace scrapwell {

QRect draggedArea(const QPoint& press, const QPoint& release) {
    return QRect(QPoint(std::min(press.x(), release.x()), std::min(press.y(), release.y())),
                 QPoint(std::max(press.x(), release.x()), std::max(press.y(), release.y())));
}

QRect devicePixelArea(const QRect& area, qreal ratio) {
    const QPoint topLeft(qRound(area.x() * ratio), qRound(area.y() * ratio));
    // Example: x 10, width 5, ratio 1.5 give a left edge of 15 and an end of qRound(22.5) = 23, so
    // the width is 8.
    const QPoint end(qRound((area.x() + area.width()) * ratio),
                     qRound((area.y() + area.height()) * ratio));
    return QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
}

} // namespace scrapwell
