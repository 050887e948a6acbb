// Sounds that cannot be played are skipped without a word.
#include "mappedlibraries.h"
#include "platform/qt/qtsoundplayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// Four bytes of v, least significant first, as RIFF stores its sizes and fields; le32(16) gives 10
// 00 00 00.
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A 24-byte format chunk: header, body size 16, format tag, channels, rate 8000, byte rate, block
// align, bits. For fmtChunk(1, 2, 16) the byte rate is 8000*2*16/8 = 32000 and the block align 4.
QByteArray fmtChunk(quint16 tag, quint16 channels, quint16 bits) {
    return "fmt " + le32(16) + le16(tag) + le16(channels) + le32(8000) +
           le32(8000 * channels * bits / 8) + le16(channels * bits / 8) + le16(bits);
}

// The RIFF size counts "WAVE" and the chunks, hence the 4: a 24-byte format chunk plus kData's 12
// bytes gives 40.
QByteArray wave(const QByteArray& chunks) {
    return "RIFF" + le32(4 + chunks.size()) + "WAVE" + chunks;
}

// A data chunk with four zero bytes of body, the smallest one the passing cases use.
const QByteArray kData = "data" + le32(4) + QByteArray(4, '\0');

// "otherChunkFirst" gives its LIST chunk the odd size 3 followed by a pad byte, so the format
// chunk is found only by skipping the padding RIFF adds after odd-sized chunks; "cutFormat" keeps
// only 12 of the 24 format bytes.
TEST(WaveCheck, OnlyUncompressedWavesWithDataPass) {
    const QList<std::tuple<const char*, QByteArray, bool>> cases = {
        {"pcm16", wave(fmtChunk(1, 1, 16) + kData), true},
        {"float32Stereo", wave(fmtChunk(3, 2, 32) + kData), true},
        {"otherChunkFirst",
         wave("LIST" + le32(3) + QByteArray("abc\0", 4) + fmtChunk(1, 2, 8) + kData), true},
        {"compressed", wave(fmtChunk(0x55, 2, 16) + kData), false},
        {"noChannels", wave(fmtChunk(1, 0, 16) + kData), false},
        {"oddBits", wave(fmtChunk(1, 1, 12) + kData), false},
        {"dataBeforeFormat", wave(kData + fmtChunk(1, 1, 16)), false},
        {"noData", wave(fmtChunk(1, 1, 16)), false},
        {"emptyData", wave(fmtChunk(1, 1, 16) + "data" + le32(0)), false},
        {"hugeChunkSize", wave("JUNK" + le32(0xFFFFFFFF) + fmtChunk(1, 1, 16) + kData), false},
        {"cutFormat", wave(fmtChunk(1, 1, 16).left(12)), false},
        {"riffOfAnotherKind", "RIFF" + le32(4) + "AVI ", false},
        {"text", "hello world", false},
        {"empty", QByteArray(), false}};
    // The case name goes into the failure message, so a failing case is named.
    for (const auto& [name, bytes, playable] : cases)
        EXPECT_EQ(isPlayableWave(bytes), playable) << name;
}

// Nothing is asserted after the calls: the test passes when none of the five names crashes or
// hangs the player, the broken file given twice.
TEST(QtSoundPlayer, MissingOrBrokenFilesFailQuietly) {
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.wav"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 16 bytes: "RIFF", size 4, "WAVE", then four bytes that begin no whole chunk.
    file.write(QByteArray("RIFF\x04\0\0\0WAVEjunk", 16));
    file.close();

    QtSoundPlayer player;
    for (const QString& name :
         {QString(), dir.filePath(QStringLiteral("missing.wav")), dir.path(), broken, broken})
        player.playWav(name);
    // About 300 ms of event processing, at most 50 ms per call, lets work the player queued run
    // while the test still holds the folder and player.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The sound library (QtMultimedia with PulseAudio) comes with the module the first playable
// sound loads; a module that is missing or broken plays nothing and says why once.
TEST(QtSoundPlayer, TheFirstPlayableSoundLoadsTheModule) {
    QTemporaryDir dir;
    const QString playable = dir.filePath(QStringLiteral("ding.wav"));
    QFile file(playable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wave(fmtChunk(1, 1, 16) + kData));
    file.close();
    const QString notModule = dir.filePath(QStringLiteral("scrapwell_sound.so"));
    QFile text(notModule);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a module\n");
    text.close();

    // One module path that does not exist and one that is a text file; after each, a player that
    // played a valid wave must report a problem with the given prefix, then be asked to play
    // again.
    for (const QString& module : {dir.filePath(QStringLiteral("missing.so")), notModule}) {
        SCOPED_TRACE(module.toStdString());
        QtSoundPlayer::setModuleFile(module);
        QtSoundPlayer player;
        player.playWav(playable);
        EXPECT_TRUE(player.problem().startsWith(QStringLiteral("Sounds are not available: ")))
            << player.problem().toStdString();
        player.playWav(playable);
    }
    // An empty name goes back to the default module; from here the library must stay unmapped
    // until a playable wave is played.
    QtSoundPlayer::setModuleFile({});
    EXPECT_EQ(test::mappedLibraries({QStringLiteral("Qt6Multimedia")}).join(' ').toStdString(), "");
    QtSoundPlayer player;
    // A missing file is not playable, so it must not load the module either.
    player.playWav(dir.filePath(QStringLiteral("missing.wav")));
    EXPECT_EQ(test::mappedLibraries({QStringLiteral("Qt6Multimedia")}).join(' ').toStdString(), "");
    player.playWav(playable);
    EXPECT_EQ(player.problem().toStdString(), "");
    // Only now, after a playable sound, is Qt6Multimedia mapped into the process.
    EXPECT_FALSE(test::mappedLibraries({QStringLiteral("Qt6Multimedia")}).isEmpty());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace
