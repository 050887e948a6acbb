#pragma once
// The clipboard writer of the desktop: QClipboard::setMimeData on the CLIPBOARD selection.

#include "platform/clipboardwriter.h"

namespace scrapwell {

class QtClipboardWriter : public ClipboardWriter {
public:
    void setMimeData(std::unique_ptr<QMimeData> mime) override;
};

} // namespace scrapwell
