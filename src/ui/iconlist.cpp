#include "ui/iconlist.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace scrapwell {

namespace {

void drawFolder(QPainter& p, const QColor& colour) {
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    p.drawRect(1, 4, 13, 10);
    p.drawRect(1, 2, 6, 2);
}

void drawPage(QPainter& p, const QColor& colour) {
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(2, 1, 11, 14);
    p.setPen(colour);
    for (int y = 4; y <= 12; y += 2)
        p.drawLine(4, y, 11, y);
}

QPixmap draw(int number) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    switch (number) {
    case 0: // category
        drawFolder(p, QColor(240, 200, 80));
        break;
    case 2: // default category: a folder with a green mark
        drawFolder(p, QColor(240, 200, 80));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 160, 40));
        p.drawEllipse(8, 8, 7, 7);
        break;
    case 3: { // Trash
        p.setPen(QColor(70, 70, 70));
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(3, 4, 10, 11);
        p.drawRect(1, 2, 14, 2);
        p.drawLine(6, 6, 6, 13);
        p.drawLine(10, 6, 10, 13);
        break;
    }
    case 15: // root
        p.setPen(QColor(20, 40, 110));
        p.setBrush(QColor(60, 100, 200));
        p.drawRoundedRect(1, 1, 14, 14, 3, 3);
        p.setPen(Qt::white);
        p.drawRect(4, 4, 8, 8);
        break;
    case 8: // text-like clip
        drawPage(p, QColor(60, 60, 60));
        break;
    case 9: // bitmap
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(120, 190, 240));
        p.drawRect(1, 2, 14, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 150, 60));
        p.drawPolygon(QPolygon({QPoint(2, 13), QPoint(7, 7), QPoint(11, 13)}));
        break;
    case 10: // clip with a web address
        drawPage(p, QColor(60, 60, 200));
        p.setPen(QColor(30, 30, 180));
        p.setBrush(QColor(120, 160, 240));
        p.drawEllipse(7, 7, 8, 8);
        break;
    case 16: // dropped files
        drawPage(p, QColor(160, 160, 160));
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(6, 8, 9, 7);
        break;
    default:
        return {};
    }
    return pixmap;
}

} // namespace

QIcon IconList::icon(int number) {
    static QHash<int, QIcon> cache;
    auto it = cache.find(number);
    if (it == cache.end()) {
        const QPixmap pixmap = draw(number);
        it = cache.insert(number, pixmap.isNull() ? QIcon() : QIcon(pixmap));
    }
    return *it;
}

} // namespace scrapwell
