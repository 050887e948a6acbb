#pragma once
// X11 has no viewer chain: every client that asks is told of clipboard changes, so there is
// nobody to pass a notification on to.

#include "platform/clipboardchain.h"

namespace scrapwell {

class X11ClipboardViewerChain : public ClipboardViewerChain {
public:
    WindowHandle join() override { return kNoWindow; }
    void leave(WindowHandle) override {}
    void passOnDraw(WindowHandle) override {}
    void passOnChainChange(WindowHandle, WindowHandle, WindowHandle) override {}
};

} // namespace scrapwell
