#include "app/splash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace scrapwell {

TfrmSplash::TfrmSplash(const QString& pictureFile, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TfrmSplash"));
    setFixedSize(404, 212);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    picture_ = new QLabel;
    picture_->setAlignment(Qt::AlignCenter);
    const QPixmap pixmap(pictureFile);
    hasPicture_ = !pixmap.isNull();
    if (hasPicture_) {
        picture_->setPixmap(pixmap);
        picture_->setScaledContents(true);
    } else {
        picture_->setText(kSplashErrorText);
    }
    layout->addWidget(picture_, 1);

    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(16);
    layout->addWidget(progress_);
}

void TfrmSplash::showNow() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // Nothing else runs the event loop before the main window is made.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TfrmSplash::setProgress(int percentage) {
    progress_->setValue(percentage);
    progress_->repaint();
}

} // namespace scrapwell
