// The sound module: plays wave files through QSoundEffect. Loaded by QtSoundPlayer on the first
// sound, so that QtMultimedia, PulseAudio and their codecs stay out of a start.

#include "platform/soundplayer.h"

#include <QSoundEffect>
#include <QUrl>
#include <QtGlobal>
#include <memory>

namespace scrapwell {
namespace {

// One sound at a time: a new one replaces the one playing.
class SoundEffectPlayer : public SoundPlayer {
public:
    void playWav(const QString& fileName) override {
        if (!effect_)
            effect_ = std::make_unique<QSoundEffect>();
        effect_->stop();
        // Loads in the background and plays once loaded.
        effect_->setSource(QUrl::fromLocalFile(fileName));
        effect_->play();
    }

private:
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace
} // namespace scrapwell

// The file names a wave the player has checked, by its absolute path.
extern "C" Q_DECL_EXPORT scrapwell::SoundPlayer* scrapwellNewSoundPlayer() {
    return new scrapwell::SoundEffectPlayer;
}
