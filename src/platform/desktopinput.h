#pragma once
// Input into other programs: bringing a window to the front and typing keys into whatever
// window has the focus (synthesized keyboard events).

#include "platform/windowhandle.h"

#include <QByteArray>
#include <QPoint>
#include <functional>

namespace scrapwell {

class DesktopInput {
public:
    virtual ~DesktopInput() = default;

    // Brings window to the front and gives it the input focus; a minimised window is restored.
    // caret, when given, receives where the user was typing (screen coordinates) if that can
    // be told; it is left alone otherwise.
    virtual void MakeWindowActive(WindowHandle window, QPoint* caret) = 0;
    // Types a key string (keystring.h). The pending-events handler runs after every step.
    virtual void TypeKeys(const QByteArray& keys) = 0;

    // Processing of the application's pending events between keys; none when empty.
    void setPendingEventsHandler(std::function<void()> handler) {
        pendingEvents_ = std::move(handler);
    }

protected:
    void processPendingEvents() {
        if (pendingEvents_)
            pendingEvents_();
    }

private:
    std::function<void()> pendingEvents_;
};

} // namespace scrapwell
