#pragma once
// A picture as the bytes of a PNG file, as clipboard owners offer image/png.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace scrapwell::test {

inline QByteArray pngBytes(int width, int height, QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace scrapwell::test
