#pragma once
// Wave files through QSoundEffect. One sound at a time: a new one replaces the one playing.

#include "platform/soundplayer.h"

#include <memory>

class QSoundEffect;

namespace scrapwell {

class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    void playWav(const QString& fileName) override;

private:
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace scrapwell
