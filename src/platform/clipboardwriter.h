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

    // X terminals paste the primary selection (the last text selected with the mouse) on
    // Shift+Insert, not the clipboard. While paste keys go to a terminal the primary selection
    // is lent the clipboard's text (empty when the clipboard holds no text, so a picture
    // pastes nothing rather than an old selection). Returning waits a moment for a program to
    // read it, then gives the selection back its earlier text, unless another program has
    // taken it meanwhile. Desktops without a primary selection do nothing.
    virtual void lendPrimarySelection() {}
    virtual void returnPrimarySelection() {}
};

} // namespace scrapwell
