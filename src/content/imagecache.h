#pragma once
// The hidden image buffer every picture clip passes through: it takes the clipboard's image,
// turns it into the stored BMP file image and back, and hands the picture to the viewer and
// the clipboard.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace scrapwell {

class ImageCache {
public:
    // Takes a copy of image without palette: Format_ARGB32 when it has an alpha channel,
    // else Format_RGB32. A null image empties the buffer.
    void setImage(const QImage& image);

    // Replaces the picture by the one decoded from a stored BMP file image. On failure
    // returns false, keeps the current picture and sets errorString(). A file whose pixel
    // data ends early still loads with what is present.
    bool loadBmp(QByteArrayView bmp);

    // The picture as a BMP file image (see writeBmp); empty when the buffer is empty.
    // Deterministic, so its length is the clip's Size.
    QByteArray toBmp() const;
    qsizetype bmpSize() const { return toBmp().size(); }

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    bool isNull() const { return image_.isNull(); }
    // The picture for the viewer and for the clipboard.
    const QImage& image() const { return image_; }

    void clear();

    QString errorString() const { return error_; }

private:
    QImage image_;
    QString error_;
    // The capture asks for the size and then stores the bytes; encode once per picture.
    mutable QByteArray bmp_;
    mutable bool bmpValid_ = false;
};

} // namespace scrapwell
