#pragma once
// Putting data on the clipboard: the application takes the CLIPBOARD selection and serves the
// given formats until another program takes it.

#include <QMimeData>
#include <memory>

namespace scrapwell {

class ClipboardWriter {
public:
    virtual ~ClipboardWriter() = default;

    // Replaces the clipboard's content by mime. The change notification of the application's
    // own clipboard watcher may arrive before this returns.
    virtual void setMimeData(std::unique_ptr<QMimeData> mime) = 0;
};

} // namespace scrapwell
