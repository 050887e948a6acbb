#pragma once
// The windows of the desktop as the capture sees them: the window in front, titles, the
// executable behind a window, lookup by title and the address bar of a browser. Titles and
// process data come from other programs: every answer is bounded, and a window that is gone
// or a desktop without windows gives empty answers, never an error.

#include "platform/windowhandle.h"

#include <QString>

namespace scrapwell {

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;

    // GetForegroundWindow: the active top-level window; kNoWindow when there is none.
    virtual WindowHandle foregroundWindow() = 0;
    // GetWindowText: the full title; empty for no window or no title.
    virtual QString windowTitle(WindowHandle window) = 0;
    // GetClassName: the window's class (the class part of WM_CLASS on X11).
    virtual QString windowClass(WindowHandle window) = 0;

    // The first visible window, top-level or child, whose title equals title exactly
    // (case-sensitive); kNoWindow when none does or title is empty.
    virtual WindowHandle HandleFromTitle(const QString& title) = 0;
    // The file name of the executable of the process owning the window ("firefox-esr");
    // empty when it cannot be found.
    virtual QString ExeOfWindow(WindowHandle window) = 0;
    // The page address shown by the browser window whose title equals title; currentUrl
    // when none is found. See addressbar.h for the rules.
    virtual QString UrlFromAddressBar(const QString& title, const QString& currentUrl) = 0;

    // A part of the desktop rather than a program's window: a panel or dock, the desktop
    // itself, a notification, a tooltip or a menu. Nothing is ever pasted into one.
    virtual bool isDesktopPart(WindowHandle window) {
        (void)window;
        return false;
    }
    // The window belongs to this process (whichever toolkit made it).
    virtual bool isOwnProcessWindow(WindowHandle window) {
        (void)window;
        return false;
    }
};

} // namespace scrapwell
