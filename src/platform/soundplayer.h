#pragma once
// Plays a wave file without waiting for it. A missing or unplayable file plays nothing and
// reports nothing.

#include <QString>

namespace scrapwell {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void playWav(const QString& fileName) = 0;
};

} // namespace scrapwell
