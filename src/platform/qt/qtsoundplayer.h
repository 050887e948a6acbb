#pragma once
// Wave files through QSoundEffect, in a module (scrapwell_sound) loaded by the first sound.
// One sound at a time: a new one replaces the one playing. Without the module nothing plays,
// and the reason is logged once.

#include "platform/soundplayer.h"

#include <QByteArray>
#include <memory>

namespace scrapwell {

// The start of a file is a RIFF WAVE with uncompressed samples (PCM or float) that has
// sound data: what QSoundEffect plays. Files that are not are never handed to it.
bool isPlayableWave(const QByteArray& head);

class QtSoundPlayer : public SoundPlayer {
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    void playWav(const QString& fileName) override;

    // The module's path; tests name a missing or broken one. Empty: the built or installed one.
    static void setModuleFile(const QString& path);
    // Why the module could not be loaded, empty while it could or was not needed yet.
    QString problem() const { return problem_; }

private:
    std::unique_ptr<SoundPlayer> module_;
    QString problem_;
};

} // namespace scrapwell
