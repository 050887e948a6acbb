#include "platform/qt/qtsoundplayer.h"

#include "platform/moduledirs.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

namespace scrapwell {

namespace {

// Enough of a file to find its format and the start of its data.
constexpr qint64 kHeadBytes = 64 * 1024;

// Little-endian numbers at offset at; the caller has checked that the bytes are there.
quint16 le16(const QByteArray& bytes, qsizetype at) {
    return quint16(uchar(bytes.at(at)) | uchar(bytes.at(at + 1)) << 8);
}
quint32 le32(const QByteArray& bytes, qsizetype at) {
    return quint32(le16(bytes, at)) | quint32(le16(bytes, at + 2)) << 16;
}

Q_LOGGING_CATEGORY(lcSound, "scrapwell.sound")

QString& chosenModuleFile() {
    static QString file;
    return file;
}

QString moduleFile() {
    if (!chosenModuleFile().isEmpty())
        return chosenModuleFile();
    return moduleDirs(QStringLiteral(SCRAPWELL_SOUND_MODULE_DIR)).constFirst() +
           QStringLiteral("/scrapwell_sound.so");
}

} // namespace

void QtSoundPlayer::setModuleFile(const QString& path) {
    chosenModuleFile() = path;
}

bool isPlayableWave(const QByteArray& head) {
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    bool format = false;
    qsizetype at = 12;
    while (at + 8 <= head.size()) {
        const QByteArray id = head.mid(at, 4);
        const quint32 size = le32(head, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > head.size())
                return false;
            const quint16 tag = le16(head, body);
            const quint16 channels = le16(head, body + 2);
            const quint16 bits = le16(head, body + 14);
            // PCM, IEEE float, or the extensible header around one of them.
            format = (tag == 1 || tag == 3 || tag == 0xFFFE) && channels >= 1 && channels <= 8 &&
                     (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            if (!format)
                return false;
        } else if (id == "data") {
            return format && size > 0 && body < head.size();
        }
        // Chunks are padded to an even length.
        at = body + qsizetype(size) + (size & 1);
    }
    return false;
}

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::playWav(const QString& fileName) {
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    // QSoundEffect keeps objects of a file it cannot decode for good.
    if (!isPlayableWave(file.read(kHeadBytes)))
        return;
    if (!module_ && problem_.isEmpty()) {
        // Stays loaded: the player it made lives in it.
        QLibrary library(moduleFile());
        using New = SoundPlayer* (*)();
        if (const auto make = reinterpret_cast<New>(library.resolve("scrapwellNewSoundPlayer")))
            module_.reset(make());
        else
            problem_ = QStringLiteral("Sounds are not available: ") + library.errorString();
        if (!problem_.isEmpty())
            qCWarning(lcSound).noquote() << problem_;
    }
    if (module_)
        module_->playWav(QFileInfo(file).absoluteFilePath());
}

} // namespace scrapwell
