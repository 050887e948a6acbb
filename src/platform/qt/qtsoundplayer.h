#pragma once
// Wave files through QSoundEffect. One sound at a time: a new one replaces the one playing.

#include "platform/soundplayer.h"

#include <QByteArray>
#include <memory>

class QSoundEffect;

namespace scrapwell {

// The start of a file is a RIFF WAVE with uncompressed samples (PCM or float) that has
// sound data: what QSoundEffect plays. Files that are not are never handed to it.
bool isPlayableWave(const QByteArray& head);

class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    void playWav(const QString& fileName) override;

private:
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace scrapwell
