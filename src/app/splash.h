#pragma once
// TfrmSplash: the optional start-up window, a picture above a progress bar that the main
// window's creation advances.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace scrapwell {

inline const QString kSplashErrorText = QStringLiteral("Error loading splash image");
inline const QString kSplashFileName = QStringLiteral("splash.jpg");

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    // Loads pictureFile; when it cannot be read the window shows kSplashErrorText instead.
    explicit TfrmSplash(const QString& pictureFile, QWidget* parent = nullptr);

    // Centres the window on the screen, shows it and paints it at once.
    void showNow();
    void setProgress(int percentage);

    bool hasPicture() const { return hasPicture_; }
    QLabel* picture() const { return picture_; }
    QProgressBar* progressBar() const { return progress_; }

private:
    QLabel* picture_ = nullptr;
    QProgressBar* progress_ = nullptr;
    bool hasPicture_ = false;
};

} // namespace scrapwell
