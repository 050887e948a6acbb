#pragma once
// A scripted desktop for tests: windows with titles, visibility, executables, classes and
// child window texts, and the window in front.

#include "platform/desktopwindows.h"

#include <QList>
#include <QStringList>

namespace scrapwell {

class FakeDesktopWindows : public DesktopWindows {
public:
    struct Window {
        WindowHandle handle = kNoWindow;
        QString title;
        QString exe;       // ExeOfWindow's answer
        QString className; // windowClass's answer
        bool visible = true;
        QStringList childTexts;          // texts of its child windows, in order (address bars)
        WindowHandle parent = kNoWindow; // a child window that HandleFromTitle can find
        bool desktopPart = false;        // a panel, the desktop, a notification, a menu
        bool ownProcess = false;         // made by the process under test
    };

    // Windows are enumerated in the order they were added; adding a known handle replaces it.
    void addWindow(const Window& window);
    void removeWindow(WindowHandle handle);
    void setTitle(WindowHandle handle, const QString& title);
    // The window in front; kNoWindow for none.
    void setForeground(WindowHandle handle) { foreground_ = handle; }
    const QList<Window>& windows() const { return windows_; }
    // Titles given to UrlFromAddressBar, in order.
    const QStringList& addressBarQueries() const { return addressBarQueries_; }

    WindowHandle foregroundWindow() override { return foreground_; }
    QString windowTitle(WindowHandle window) override;
    QString windowClass(WindowHandle window) override;
    WindowHandle HandleFromTitle(const QString& title) override;
    QString ExeOfWindow(WindowHandle window) override;
    QString UrlFromAddressBar(const QString& title, const QString& currentUrl) override;
    bool isDesktopPart(WindowHandle window) override {
        const Window* w = find(window);
        return w && w->desktopPart;
    }
    bool isOwnProcessWindow(WindowHandle window) override {
        const Window* w = find(window);
        return w && w->ownProcess;
    }

private:
    const Window* find(WindowHandle handle) const;

    QList<Window> windows_;
    WindowHandle foreground_ = kNoWindow;
    QStringList addressBarQueries_;
};

} // namespace scrapwell
