#pragma once
// Where a dialog opens: centred on its owner window, or centred on the screen when that would
// put any part of it off the screen or its left or top edge at a negative coordinate.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace scrapwell {

inline QPoint centredDialogPosition(const QRect& owner, const QSize& size, const QRect& screen) {
    const QPoint onOwner(owner.left() + (owner.width() - size.width()) / 2,
                         owner.top() + (owner.height() - size.height()) / 2);
    const QRect placed(onOwner, size);
    if (placed.left() >= 0 && placed.top() >= 0 && (!screen.isValid() || screen.contains(placed)))
        return onOwner;
    return {screen.left() + (screen.width() - size.width()) / 2,
            screen.top() + (screen.height() - size.height()) / 2};
}

} // namespace scrapwell
