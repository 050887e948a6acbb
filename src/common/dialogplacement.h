#pragma once
// Where a dialog opens: centred on its owner window, or centred on the screen when that would
// put any part of it off the screen or its left or top edge at a negative coordinate.

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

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

// Moves a shown dialog there, over the window of its parent (the screen without one).
inline void centreDialogOverOwner(QWidget& dialog) {
    QWidget* parent = dialog.parentWidget();
    QRect screen;
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        screen = s->availableGeometry();
    const QRect owner = parent ? parent->window()->frameGeometry() : screen;
    dialog.move(centredDialogPosition(owner, dialog.frameGeometry().size(), screen));
}

} // namespace scrapwell
