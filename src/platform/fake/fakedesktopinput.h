#pragma once
// Recorded input for tests: activations and typed key strings, in one ordered list, with the
// window in front following the activations.

#include "platform/desktopinput.h"
#include "platform/fake/fakedesktopwindows.h"

#include <QList>
#include <optional>

namespace scrapwell {

class FakeDesktopInput : public DesktopInput {
public:
    struct Call {
        enum class Kind { Activate, Type };
        Kind kind = Kind::Activate;
        WindowHandle window = kNoWindow; // Activate: the target; Type: the window in front
        QByteArray keys;                 // Type
        friend bool operator==(const Call&, const Call&) = default;
    };

    // windows, when given, gets each activated window as its window in front.
    explicit FakeDesktopInput(FakeDesktopWindows* windows = nullptr) : windows_(windows) {}

    void MakeWindowActive(WindowHandle window, QPoint* caret) override {
        calls_.append({Call::Kind::Activate, window, {}});
        if (windows_ && window != kNoWindow)
            windows_->setForeground(window);
        if (caret && caret_)
            *caret = *caret_;
    }
    void TypeKeys(const QByteArray& keys) override {
        calls_.append(
            {Call::Kind::Type, windows_ ? windows_->foregroundWindow() : kNoWindow, keys});
        for (qsizetype i = 0; i < keys.size(); ++i)
            processPendingEvents();
    }

    // The caret position MakeWindowActive reports; none by default.
    void setCaret(std::optional<QPoint> caret) { caret_ = caret; }
    const QList<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    FakeDesktopWindows* windows_;
    std::optional<QPoint> caret_;
    QList<Call> calls_;
};

} // namespace scrapwell
