// Files and new clips made from clips.

#include "output/clipfiles.h"

#include "content/bmp.h"
#include "model/cliptype.h"
#include "store/qdb.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace scrapwell {

bool isJpegFileName(const QString& fileName) {
    return QFileInfo(fileName).suffix().toUpper() == QStringLiteral("JPG");
}

bool isRtfFileName(const QString& fileName) {
    return QFileInfo(fileName).suffix().toUpper() == QStringLiteral("RTF");
}

// Only a name whose suffix is ".jpg" in any letter case is written as JPEG; every other name gets
// writeBmp's bytes. The image is converted to RGB32 before encoding, which drops any alpha. A
// failed encode returns an empty array, so the caller can test isEmpty().
QByteArray pictureFileBytes(const QImage& image, const QString& fileName) {
    if (!isJpegFileName(fileName))
        return writeBmp(image);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return {};
    return out;
}

// The order of the three replacements matters: CR LF first becomes LF so it is not doubled, then
// each lone CR becomes LF, then every LF becomes CR LF. For example "a\r\nb\rc" becomes "a\nb\nc"
// and then "a\r\nb\r\nc\r\n". Empty text still yields a single CR LF.
QByteArray textFileBytes(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    out += QStringLiteral("\r\n");
    return out.toUtf8();
}

QString writeFileAtomically(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The error text is read before cancelWriting, so the reason for the short write is what gets
    // returned.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

// Each clip that is kept adds a CR LF and then its text. Two text clips "A" and "B" give
// "\r\nA\r\nB", so the result starts with a line break. When no clip is kept, the result is empty.
// The one cache is reused for every clip, and at the end it is overwritten with the merged text.
QString mergeClips(qdb::TQDB& clipData, const std::vector<MergeSource>& clips, EditCache& editCache,
                   const QString& family, int pointSize) {
    editCache.setMode(EditCache::Mode::Rich);
    editCache.setDefaultFont(family, pointSize, Qt::black);
    QString merged;
    std::string content;
    for (const MergeSource& clip : clips) {
        if (clipTypeFromName(clip.type) == ClipType::Bitmap)
            continue;
        // A clip whose data is gone is left out.
        if (!clipData.LocateKey(clip.clipKey.toStdString()))
            continue;
        // ReadItem reads the item that LocateKey just found, so the two calls must stay in this
        // order.
        clipData.ReadItem(content);
        editCache.load(QByteArray::fromStdString(content));
        merged += QStringLiteral("\r\n") + editCache.plainText();
    }
    editCache.setPlainText(merged, family, pointSize, Qt::black);
    return merged;
}

} // namespace scrapwell
