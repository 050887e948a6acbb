#pragma once
// Printed PDF files read back: their text and pages (pdftotext), a page as a picture
// (pdftoppm), and where on it the ink is.

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <algorithm>

namespace scrapwell::test {

inline QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString& pdf) {
    return int(pdfText(pdf).count(QChar(0x0c)));
}

// Page 1 as a picture of dpi pixels per inch.
inline QImage pdfPage(const QString& pdf, int dpi, const QString& stem) {
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             QStringLiteral("-singlefile"), pdf, stem});
    p.waitForFinished(30000);
    return QImage(stem + QStringLiteral(".png"));
}

// The box of the dark pixels inside rows [top, bottom).
inline QRect darkBox(const QImage& page, int top, int bottom) {
    QRect box;
    for (int y = std::max(0, top); y < std::min(page.height(), bottom); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace scrapwell::test
