#pragma once
// Scriptable clipboard for tests: the test sets the offered formats and their data, makes
// opens or single fetches fail, and fires change notifications; the reader records opens,
// closes and fetches.

#include "platform/clipboardnotifier.h"
#include "platform/clipboardreader.h"

#include <QList>
#include <map>

namespace scrapwell {

class FakeClipboardNotifier : public ClipboardNotifier {
public:
    using ClipboardNotifier::ClipboardNotifier;
    void notifyChange() { emit clipboardChanged(); }
};

class FakeClipboardReader : public ClipboardReader {
public:
    // Contents. Setting a format offers it; clear() withdraws everything.
    void setRichText(const QByteArray& rtf) { rtf_ = rtf, offer(ClipboardFormat::RichText); }
    void setText(const QString& text) { text_ = text, offer(ClipboardFormat::Text); }
    void setBitmap(const QImage& image) { image_ = image, offer(ClipboardFormat::Bitmap); }
    void setFiles(const QStringList& files) { files_ = files, offer(ClipboardFormat::FileDrop); }
    void setHtmlFormat(const QByteArray& block) { html_ = block, offer(ClipboardFormat::Html); }
    void setPasswordHint(bool secret) { secret_ = secret; }
    void setOwnedByThisProcess(bool owned) { owned_ = owned; }
    // The format stays offered but its data cannot be fetched.
    void setUndeliverable(ClipboardFormat format, bool undeliverable = true) {
        offered_[format] = !undeliverable;
        if (undeliverable)
            announced_[format] = true;
    }
    void withdraw(ClipboardFormat format) { offered_.erase(format), announced_.erase(format); }
    void clear() {
        offered_.clear();
        announced_.clear();
        secret_ = false;
    }
    // The next count opens fail (the owner went away); -1: every open fails from now on.
    void failOpens(int count) { failOpens_ = count; }

    // What happened.
    int openCount() const { return opens_; }
    int failedOpenCount() const { return failedOpens_; }
    int closeCount() const { return closes_; }
    const QList<ClipboardFormat>& fetches() const { return fetches_; }

    bool open() override {
        ++opens_;
        if (failOpens_ != 0) {
            if (failOpens_ > 0)
                --failOpens_;
            ++failedOpens_;
            open_ = false;
            return false;
        }
        open_ = true;
        return true;
    }
    void close() override {
        if (open_)
            ++closes_;
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    bool hasFormat(ClipboardFormat format) const override {
        return open_ && announced_.count(format) != 0;
    }
    std::optional<QByteArray> richText() override { return fetch(ClipboardFormat::RichText, rtf_); }
    std::optional<QString> text() override {
        auto text = fetch(ClipboardFormat::Text, text_);
        if (text) {
            const qsizetype nul = text->indexOf(QChar(0));
            if (nul >= 0)
                text->truncate(nul);
        }
        return text;
    }
    std::optional<QImage> bitmap() override { return fetch(ClipboardFormat::Bitmap, image_); }
    std::optional<QStringList> files() override { return fetch(ClipboardFormat::FileDrop, files_); }
    std::optional<QByteArray> htmlFormat() override { return fetch(ClipboardFormat::Html, html_); }
    bool passwordHint() override { return open_ && secret_; }
    bool ownedByThisProcess() const override { return owned_; }

private:
    void offer(ClipboardFormat format) { offered_[format] = announced_[format] = true; }
    template <typename T> std::optional<T> fetch(ClipboardFormat format, const T& value) {
        if (!open_)
            return std::nullopt;
        fetches_.append(format);
        const auto it = offered_.find(format);
        if (it == offered_.end() || !it->second)
            return std::nullopt;
        return value;
    }

    std::map<ClipboardFormat, bool> offered_;   // deliverable
    std::map<ClipboardFormat, bool> announced_; // present
    QByteArray rtf_;
    QString text_;
    QImage image_;
    QStringList files_;
    QByteArray html_;
    bool secret_ = false;
    bool owned_ = false;
    bool open_ = false;
    int failOpens_ = 0;
    int opens_ = 0;
    int failedOpens_ = 0;
    int closes_ = 0;
    QList<ClipboardFormat> fetches_;
};

} // namespace scrapwell
