#pragma once
// The clipboard viewer chain: joining, leaving and passing notifications on to the next
// viewer. Windows keeps the chain in its viewers; X11 has none (change notifications reach
// every client), so there these calls do nothing.

#include "platform/windowhandle.h"

namespace scrapwell {

class ClipboardViewerChain {
public:
    virtual ~ClipboardViewerChain() = default;

    // SetClipboardViewer with the application's window: joins at the head of the chain and
    // returns the next viewer (kNoWindow when there is none).
    virtual WindowHandle join() = 0;
    // ChangeClipboardChain(application window, nextViewer): leaves the chain.
    virtual void leave(WindowHandle nextViewer) = 0;
    // SendMessage(nextViewer, WM_DRAWCLIPBOARD): passes a change notification on.
    virtual void passOnDraw(WindowHandle nextViewer) = 0;
    // SendMessage(nextViewer, WM_CHANGECBCHAIN, removed, after): passes a chain change on.
    virtual void passOnChainChange(WindowHandle nextViewer, WindowHandle removed,
                                   WindowHandle after) = 0;
};

} // namespace scrapwell
