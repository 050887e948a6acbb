#include "content/imagecache.h"

#include "content/bmp.h"

namespace scrapwell {

void ImageCache::setImage(const QImage& image) {
    if (image.isNull()) {
        clear();
        return;
    }
    image_ = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                           : QImage::Format_RGB32);
    bmpValid_ = false;
    bmp_.clear();
}

bool ImageCache::loadBmp(QByteArrayView bmp) {
    BmpReadResult result = readBmp(bmp);
    if (!result.ok()) {
        error_ = bmpErrorText(result.error);
        return false;
    }
    error_.clear();
    image_ = std::move(result.image);
    bmpValid_ = false;
    bmp_.clear();
    return true;
}

QByteArray ImageCache::toBmp() const {
    if (!bmpValid_) {
        bmp_ = writeBmp(image_);
        bmpValid_ = true;
    }
    return bmp_;
}

void ImageCache::clear() {
    image_ = QImage();
    bmp_.clear();
    bmpValid_ = false;
    error_.clear();
}

} // namespace scrapwell
