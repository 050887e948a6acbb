#pragma once
// The viewer chain for tests: records every call in order, so that a test can check that a
// notification was passed on exactly once, and to whom.

#include "platform/clipboardchain.h"

#include <QList>
#include <algorithm>

namespace scrapwell {

class FakeClipboardViewerChain : public ClipboardViewerChain {
public:
    enum class Kind { Join, Leave, PassOnDraw, PassOnChainChange };
    struct Call {
        Kind kind;
        WindowHandle nextViewer = kNoWindow; // the argument; for Join what it returned
        WindowHandle removed = kNoWindow;
        WindowHandle after = kNoWindow;
        bool operator==(const Call&) const = default;
    };

    // What the next joins return.
    void setNextViewerOnJoin(WindowHandle next) { nextOnJoin_ = next; }

    const QList<Call>& calls() const { return calls_; }
    qsizetype count(Kind kind) const {
        return std::count_if(calls_.begin(), calls_.end(),
                             [kind](const Call& c) { return c.kind == kind; });
    }
    void clearCalls() { calls_.clear(); }

    WindowHandle join() override {
        calls_.append({Kind::Join, nextOnJoin_});
        return nextOnJoin_;
    }
    void leave(WindowHandle nextViewer) override { calls_.append({Kind::Leave, nextViewer}); }
    void passOnDraw(WindowHandle nextViewer) override {
        calls_.append({Kind::PassOnDraw, nextViewer});
    }
    void passOnChainChange(WindowHandle nextViewer, WindowHandle removed,
                           WindowHandle after) override {
        calls_.append({Kind::PassOnChainChange, nextViewer, removed, after});
    }

private:
    WindowHandle nextOnJoin_ = kNoWindow;
    QList<Call> calls_;
};

} // namespace scrapwell
