#include "ui/splitterbar.h"

#include <QMouseEvent>

namespace scrapwell {

SplitterBar::SplitterBar(Qt::Orientation orientation, QWidget* parent) : QFrame(parent) {
    // A vertical bar splits left from right and is dragged sideways.
    setCursor(orientation == Qt::Vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(1);
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    if (pressed)
        pressed(event->position().toPoint());
    event->accept();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return QFrame::mouseMoveEvent(event);
    if (moved)
        moved(event->position().toPoint());
    event->accept();
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QFrame::mouseReleaseEvent(event);
    if (released)
        released();
    event->accept();
}

} // namespace scrapwell
