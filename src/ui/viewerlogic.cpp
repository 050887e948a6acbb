#include "ui/viewerlogic.h"

#include <cmath>

namespace scrapwell {

QRect fitImageRect(QSize picture, QSize box) {
    int width = picture.width();
    int height = picture.height();
    // Each step down is a whole percentage of the picture; below 1 % nothing is left to show.
    for (int b = 100; b >= 1; --b) {
        if (height <= box.height() - 10 && width <= box.width() - 10)
            break;
        width = int(std::lround(picture.width() * b / 100.0));
        height = int(std::lround(picture.height() * b / 100.0));
    }
    // Integer division truncates toward zero, as the offsets are defined.
    const int left = (box.width() - width - 5) / 2;
    const int top = (box.height() - height - 5) / 2;
    return QRect(left, top, width, height);
}

std::optional<LineUrl> findHttpUrl(const QString& line) {
    const qsizetype start = line.indexOf(QLatin1String("http://"));
    if (start < 0)
        return std::nullopt;
    qsizetype end = line.indexOf(QLatin1Char(' '), start);
    if (end < 0)
        end = line.size();
    return LineUrl{start, end - start, line.mid(start, end - start)};
}

} // namespace scrapwell
