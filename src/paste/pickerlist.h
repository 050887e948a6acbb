#pragma once
// What the Paste Picker offers and where it appears, without a display: the newest clips of
// the detail store, Trash clips left out unless asked for, and the picker's place on the
// screen.

#include "store/qdb.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

namespace scrapwell {

struct PickerRow {
    QString name;    // the clip's Name field
    QString clipKey; // the clip the row stands for
    friend bool operator==(const PickerRow&, const PickerRow&) = default;
};

// The rows of the picker, newest first: from the last record of details back through at most
// numClips records, Trash clips among them listed only when showTrash is set. A store error
// ends the walk with the rows gathered so far.
std::vector<PickerRow> pickerRows(qdb::TQDB& details, int numClips, bool showTrash);

// Where the picker of size goes: its top-left corner at the caret, moved up and left as far as
// needed to stay inside workArea (the screen without its panels). Without a caret it is
// centred in workArea.
QPoint pickerPosition(std::optional<QPoint> caret, QSize size, const QRect& workArea);

} // namespace scrapwell
