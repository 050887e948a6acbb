#include "platform/fake/fakedesktopwindows.h"

#include "platform/addressbar.h"

namespace scrapwell {

void FakeDesktopWindows::addWindow(const Window& window) {
    for (Window& w : windows_) {
        if (w.handle == window.handle) {
            w = window;
            return;
        }
    }
    windows_.append(window);
}

void FakeDesktopWindows::removeWindow(WindowHandle handle) {
    windows_.removeIf([handle](const Window& w) { return w.handle == handle; });
    if (foreground_ == handle)
        foreground_ = kNoWindow;
}

void FakeDesktopWindows::setTitle(WindowHandle handle, const QString& title) {
    for (Window& w : windows_) {
        if (w.handle == handle)
            w.title = title;
    }
}

const FakeDesktopWindows::Window* FakeDesktopWindows::find(WindowHandle handle) const {
    if (handle == kNoWindow)
        return nullptr;
    for (const Window& w : windows_) {
        if (w.handle == handle)
            return &w;
    }
    return nullptr;
}

QString FakeDesktopWindows::windowTitle(WindowHandle window) {
    const Window* w = find(window);
    return w ? w->title : QString();
}

QString FakeDesktopWindows::windowClass(WindowHandle window) {
    const Window* w = find(window);
    return w ? w->className : QString();
}

WindowHandle FakeDesktopWindows::HandleFromTitle(const QString& title) {
    if (title.isEmpty())
        return kNoWindow;
    // Each top-level window, then its children, as the enumeration visits them.
    for (const Window& top : windows_) {
        if (top.parent != kNoWindow)
            continue;
        if (top.visible && top.title == title)
            return top.handle;
        for (const Window& child : windows_) {
            if (child.parent == top.handle && child.visible && child.title == title)
                return child.handle;
        }
    }
    return kNoWindow;
}

QString FakeDesktopWindows::ExeOfWindow(WindowHandle window) {
    const Window* w = find(window);
    return w ? w->exe : QString();
}

QString FakeDesktopWindows::UrlFromAddressBar(const QString& title, const QString& currentUrl) {
    addressBarQueries_.append(title);
    QList<WindowText> texts;
    for (const Window& top : windows_) {
        if (top.parent != kNoWindow)
            continue;
        if (!top.title.isEmpty())
            texts.append({true, top.title});
        for (const QString& child : top.childTexts) {
            if (!child.isEmpty())
                texts.append({false, child});
        }
    }
    return urlFromWindowTexts(texts, title, currentUrl);
}

} // namespace scrapwell
