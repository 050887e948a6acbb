#pragma once
// The arithmetic of the clip viewer, without a display: where a fitted picture goes and which
// part of an editor line is a web address.

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace scrapwell {

// Fit mode: the picture at 100 % when it fits the scroll box less 10 pixels each way, else at
// the largest whole percentage that does, centred with the 5-pixel offset. The percentage
// stops at 1 however small the box.
QRect fitImageRect(QSize picture, QSize scrollBox);

// The first "http://" address of a line, up to the first space after it or the line's end.
struct LineUrl {
    qsizetype start = 0;
    qsizetype length = 0;
    QString url;
    bool contains(qsizetype column) const { return column >= start && column < start + length; }
};
std::optional<LineUrl> findHttpUrl(const QString& line);

} // namespace scrapwell
