// The screen captures.

#include "output/widgets/screencapture.h"

#include "output/screenarea.h"
#include "output/widgets/screencapturehost.h"
#include "platform/clipboardwriter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace scrapwell {

ScreenCaptureCommands::ScreenCaptureCommands(ScreenCaptureHost& host, QObject* parent)
    : QObject(parent), host_(host) {}

ScreenCaptureCommands::~ScreenCaptureCommands() {
    // The overlay is a window of its own.
    delete overlay_.data();
}

bool ScreenCaptureCommands::putOnClipboard(const QImage& picture) {
    ClipboardWriter* writer = host_.screenClipboard();
    if (!writer || picture.isNull())
        return false;
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(picture);
    // The capture reads this process's own clipboard data as it stands, not as the X server
    // would convert it for another program: the picture goes in a format it reads.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    mime->setData(QStringLiteral("image/png"), png);
    // This process owns the clipboard then; the capture takes this one write all the same.
    host_.admitOwnClipboardWrite();
    writer->setMimeData(std::move(mime));
    return true;
}

bool ScreenCaptureCommands::CaptureScreenRect(const QRect& rect) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || rect.isEmpty())
        return false;
    // Window 0 is the whole desktop.
    return putOnClipboard(
        screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage());
}

void ScreenCaptureCommands::CaptureScreenClick() {
    const auto grab = [this] {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            CaptureScreenRect(screen->geometry());
    };
    QWidget* window = host_.captureWindow();
    if (!window->isVisible() || window->isMinimized()) {
        grab();
        return;
    }
    // The window does not cover the screen it captures: the windows under it come forward
    // first and get the time to draw themselves.
    window->lower();
    QTimer::singleShot(kWindowsRedrawDelay, this, grab);
}

void ScreenCaptureCommands::CaptureAreaClick() {
    if (areaRunning_)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    areaRunning_ = true;
    QWidget* window = host_.captureWindow();
    restore_ = window->isVisible() && !window->isMinimized();
    if (restore_)
        window->showMinimized();
    QTimer::singleShot(500, this, [this, screen] {
        const QRect geometry = screen->geometry();
        const QImage shot =
            screen->grabWindow(0, geometry.x(), geometry.y(), geometry.width(), geometry.height())
                .toImage();
        overlay_ = new TfrmCaptureArea(shot);
        overlay_->setAttribute(Qt::WA_DeleteOnClose);
        overlay_->setGeometry(geometry);
        connect(overlay_, &TfrmCaptureArea::cancelled, this, [this] {
            overlay_->close();
            restoreWindow();
        });
        connect(overlay_, &TfrmCaptureArea::areaSelected, this, [this, shot](const QRect& area) {
            overlay_->close();
            QTimer::singleShot(500, this, [this, shot, area] {
                putOnClipboard(shot.copy(devicePixelArea(area, shot.devicePixelRatio())));
                restoreWindow();
            });
        });
        overlay_->showFullScreen();
        overlay_->activateWindow();
        overlay_->setFocus();
    });
}

void ScreenCaptureCommands::restoreWindow() {
    if (restore_) {
        QWidget* window = host_.captureWindow();
        window->showNormal();
        window->activateWindow();
    }
    areaRunning_ = false;
}

TfrmCaptureArea::TfrmCaptureArea(const QImage& screen) : screen_(screen) {
    setObjectName(QStringLiteral("frmCaptureArea"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void TfrmCaptureArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, screen_);
    if (dragging_) {
        p.setPen(QPen(Qt::red, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(draggedArea(press_, current_));
    }
}

void TfrmCaptureArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    press_ = current_ = event->position().toPoint();
    dragging_ = true;
    update();
}

void TfrmCaptureArea::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    current_ = event->position().toPoint();
    update();
}

void TfrmCaptureArea::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton || done_)
        return;
    dragging_ = false;
    done_ = true;
    // The picture holds device pixels; the overlay and the drag count logical ones.
    const QRect area =
        draggedArea(press_, event->position().toPoint())
            .intersected(QRect(QPoint(0, 0), screen_.deviceIndependentSize().toSize()));
    // A click without a drag selects nothing.
    if (area.width() < 2 || area.height() < 2)
        emit cancelled();
    else
        emit areaSelected(area);
}

void TfrmCaptureArea::closeEvent(QCloseEvent* event) {
    // Closed by the window manager (Alt+F4) before anything was chosen: a cancel.
    if (!done_) {
        done_ = true;
        emit cancelled();
    }
    QWidget::closeEvent(event);
}

void TfrmCaptureArea::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !done_) {
        done_ = true;
        emit cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace scrapwell
