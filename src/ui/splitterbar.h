#pragma once
// A splitter bar the main window places itself (Splitter1, HSplit): it reports the mouse
// press, moves and release over it, and the main window's layout decides what moves.

#include <QFrame>
#include <functional>

namespace scrapwell {

class SplitterBar : public QFrame {
public:
    explicit SplitterBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Positions are the pointer's, relative to the bar.
    std::function<void(QPoint)> pressed;
    std::function<void(QPoint)> moved;
    std::function<void()> released;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace scrapwell
