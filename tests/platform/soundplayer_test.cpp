// Sounds that cannot be played are skipped without a word.
#include "platform/qt/qtsoundplayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

TEST(QtSoundPlayer, MissingOrBrokenFilesFailQuietly) {
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.wav"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF\x04\0\0\0WAVEjunk");
    file.close();

    QtSoundPlayer player;
    for (const QString& name :
         {QString(), dir.filePath(QStringLiteral("missing.wav")), dir.path(), broken, broken})
        player.playWav(name);
    // Loading runs in the background: let it fail.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    SUCCEED();
}

} // namespace
