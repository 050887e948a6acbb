#pragma once
// The text caret of a program as the accessibility bus (AT-SPI over D-Bus) tells it: the
// focused accessible object of the program's process, the caret offset of its text and that
// character's extents on the screen. Programs that expose no accessibility give nothing.

#include <QPoint>
#include <optional>

namespace scrapwell {

// The top-left corner of the caret (screen coordinates) in the process pid; nothing when the
// bus, the program or its focused text cannot tell within timeoutMs. The questions run on a
// thread of their own, so a bus that does not answer costs no more than timeoutMs.
std::optional<QPoint> atspiCaretOfProcess(qint64 pid, int timeoutMs);

} // namespace scrapwell
