#pragma once
// "Capture Screen" and "Capture Screen Area": the screen's picture, or the part of it the user
// drags out, goes on the clipboard, where the clipboard capture stores it as it stores any
// copied bitmap.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace scrapwell {

class ScreenCaptureHost;

// The full-screen overlay of the area capture: the screen as it was, a rectangle dragged out
// on it with the left button. Escape or a click without a drag cancels.
class TfrmCaptureArea : public QWidget {
    Q_OBJECT
public:
    // screen: the picture of the screen, shown under the rectangle.
    explicit TfrmCaptureArea(const QImage& screen);

signals:
    // In the overlay's (and the picture's) coordinates.
    void areaSelected(const QRect& area);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QImage screen_;
    QPoint press_;
    QPoint current_;
    bool dragging_ = false;
    bool done_ = false;
};

class ScreenCaptureCommands : public QObject {
    Q_OBJECT
public:
    explicit ScreenCaptureCommands(ScreenCaptureHost& host, QObject* parent = nullptr);
    ~ScreenCaptureCommands() override;

    // The rectangle of the desktop (screen coordinates) on the clipboard; false when nothing
    // could be grabbed or written.
    bool CaptureScreenRect(const QRect& rect);
    // The whole primary screen; a shown main window goes below the other windows first and
    // the picture is taken kWindowsRedrawDelay ms later.
    void CaptureScreenClick();
    static constexpr int kWindowsRedrawDelay = 300;
    // The window minimised, after 500 ms the overlay over the screen as it is; the dragged
    // area goes on the clipboard 500 ms after the overlay closed, and the window comes back.
    void CaptureAreaClick();
    // The open overlay; null when none is open.
    TfrmCaptureArea* areaOverlay() const { return overlay_; }

private:
    bool putOnClipboard(const QImage& picture);
    void restoreWindow();

    ScreenCaptureHost& host_;
    QPointer<TfrmCaptureArea> overlay_;
    bool areaRunning_ = false;
    bool restore_ = false;
};

} // namespace scrapwell
