#pragma once
// "Capture Screen": the screen's picture goes on the clipboard, where the clipboard capture
// stores it as it stores any copied bitmap.

#include <QImage>
#include <QObject>
#include <QRect>

namespace scrapwell {

class TfrmMain;

class ScreenCaptureCommands : public QObject {
    Q_OBJECT
public:
    explicit ScreenCaptureCommands(TfrmMain& w);

    // The rectangle of the desktop (screen coordinates) on the clipboard; false when nothing
    // could be grabbed or written.
    bool CaptureScreenRect(const QRect& rect);
    // The whole primary screen.
    void CaptureScreenClick();

private:
    TfrmMain& w_;
};

} // namespace scrapwell
