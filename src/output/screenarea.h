#pragma once
// The rectangles of "Capture Screen Area": the area dragged out on the screen's picture and
// the part of the picture it covers.

#include <QPoint>
#include <QRect>

namespace scrapwell {

// The rectangle dragged from press to release, both corners included, in either direction.
QRect draggedArea(const QPoint& press, const QPoint& release);

// A rectangle of logical pixels as the device pixels of a picture taken at ratio device pixels
// per logical pixel.
QRect devicePixelArea(const QRect& area, qreal ratio);

} // namespace scrapwell
