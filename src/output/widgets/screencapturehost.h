#pragma once
// What the screen captures ask of the window that hosts them.

class QWidget;

namespace scrapwell {

class ClipboardWriter;

class ScreenCaptureHost {
public:
    virtual ~ScreenCaptureHost() = default;
    // The window that steps aside while the screen is taken and comes back afterwards.
    virtual QWidget* captureWindow() = 0;
    // Where the picture goes; nothing is written when null.
    virtual ClipboardWriter* screenClipboard() = 0;
    // The clipboard capture takes this process's next write all the same.
    virtual void admitOwnClipboardWrite() = 0;
};

} // namespace scrapwell
