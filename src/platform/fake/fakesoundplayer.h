#pragma once
// Records the wave files it is asked to play.

#include "platform/soundplayer.h"

#include <QStringList>

namespace scrapwell {

class FakeSoundPlayer : public SoundPlayer {
public:
    void playWav(const QString& fileName) override { played_.append(fileName); }
    const QStringList& played() const { return played_; }

private:
    QStringList played_;
};

} // namespace scrapwell
