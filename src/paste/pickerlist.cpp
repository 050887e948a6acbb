#include "paste/pickerlist.h"

#include "model/detailrecord.h"

#include <algorithm>

namespace scrapwell {

std::vector<PickerRow> pickerRows(qdb::TQDB& details, int numClips, bool showTrash) {
    std::vector<PickerRow> rows;
    try {
        if (numClips <= 0 || details.ItemCount() == 0)
            return rows;
        details.MoveLast();
        std::string bytes;
        for (int examined = 0; examined < numClips; ++examined) {
            details.ReadItem(bytes);
            const DetailRecord record = parseDetailRecord(QByteArrayView(bytes));
            if (showTrash || !isInTrash(record))
                rows.push_back({record.name, QString::fromStdString(details.CurrentKey())});
            // The oldest record ends the walk: stepping back from it would read it again.
            if (details.AtStart())
                break;
            details.MovePrior();
        }
    } catch (const qdb::EQDBError&) {
        // What was read stays listed.
    }
    return rows;
}

QPoint pickerPosition(std::optional<QPoint> caret, QSize size, const QRect& workArea) {
    QPoint at = caret ? *caret
                      : QPoint(workArea.left() + (workArea.width() - size.width()) / 2,
                               workArea.top() + (workArea.height() - size.height()) / 2);
    const int right = workArea.left() + workArea.width();
    const int bottom = workArea.top() + workArea.height();
    if (at.y() + size.height() > bottom)
        at.setY(bottom - size.height());
    if (at.x() + size.width() > right)
        at.setX(right - size.width());
    // A caret left or above the work area (a panel at the top or the left, a second screen)
    // still leaves the whole picker visible.
    at.setX(std::max(at.x(), workArea.left()));
    at.setY(std::max(at.y(), workArea.top()));
    return at;
}

} // namespace scrapwell
