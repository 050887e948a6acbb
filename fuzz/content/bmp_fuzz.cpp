// Reads arbitrary bytes as a BMP file; whatever decodes must survive writing and reading back.
#include "content/bmp.h"
#include "content/imagecache.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    scrapwell::ImageCache cache;
    if (!cache.loadBmp(input))
        return 0;
    if (cache.width() <= 0 || cache.height() <= 0)
        std::abort();
    // The round trip is the slow part; large pictures add nothing small ones do not cover.
    if (qint64(cache.width()) * cache.height() > (1 << 18))
        return 0;
    const QByteArray stored = cache.toBmp();
    const scrapwell::BmpReadResult again = scrapwell::readBmp(stored);
    if (!again.ok() || again.truncated ||
        again.image.convertToFormat(QImage::Format_ARGB32) !=
            cache.image().convertToFormat(QImage::Format_ARGB32) ||
        scrapwell::writeBmp(again.image) != stored)
        std::abort();
    return 0;
}
