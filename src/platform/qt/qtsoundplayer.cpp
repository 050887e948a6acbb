#include "platform/qt/qtsoundplayer.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace scrapwell {

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::playWav(const QString& fileName) {
    const QFileInfo file(fileName);
    if (fileName.isEmpty() || !file.isFile() || !file.isReadable())
        return;
    if (!effect_)
        effect_ = std::make_unique<QSoundEffect>();
    effect_->stop();
    // Loads in the background; play() waits for the load and an unplayable file ends in
    // the Error status without a word.
    effect_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    effect_->play();
}

} // namespace scrapwell
