#pragma once
// Recorded clipboard writes for tests; a hook runs inside each write, where the desktop's own
// change notification would arrive.

#include "platform/clipboardwriter.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace scrapwell {

class FakeClipboardWriter : public ClipboardWriter {
public:
    void setMimeData(std::unique_ptr<QMimeData> mime) override {
        writes_.push_back(std::move(mime));
        if (onWrite_)
            onWrite_(*writes_.back());
    }

    // The primary selection holds the text of the last write while it is lent.
    void lendPrimarySelection() override {
        lends_.append(last() ? last()->text() : QString());
        lent_ = true;
    }
    void returnPrimarySelection() override { lent_ = false; }

    // Runs with the written data before setMimeData returns.
    void setWriteHook(std::function<void(const QMimeData&)> hook) { onWrite_ = std::move(hook); }

    int writeCount() const { return int(writes_.size()); }
    // The last write; null before the first.
    const QMimeData* last() const { return writes_.empty() ? nullptr : writes_.back().get(); }

    // The texts lent to the primary selection, in order.
    const QStringList& primaryLends() const { return lends_; }
    bool primaryLent() const { return lent_; }

private:
    QStringList lends_;
    bool lent_ = false;
    std::vector<std::unique_ptr<QMimeData>> writes_;
    std::function<void(const QMimeData&)> onWrite_;
};

} // namespace scrapwell
