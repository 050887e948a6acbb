/*
 * Tests queue answers ahead of the code under test, and each question kind then draws from its own
 * first-in, first-out queue, so the order of yes/no answers is unaffected by text or file
 * questions in between. Every call, answered or not, is appended to one shared record in call
 * order, which shown() and messages() read back. A missing answer goes through take(), which bumps
 * a counter the test can check with unanswered(), while leftOver() reports answers that were
 * queued but never used.
 */
#pragma once
// The message interface for tests: records every box in order and answers questions from a
// script. A question without a scripted answer is counted and answered No / cancelled.

#include "platform/messages.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <optional>

namespace scrapwell {

class ScriptedUserMessages : public UserMessages {
public:
    enum class Kind { Message, YesNo, Text, File };
    // One record per box; for a file dialog, text holds the initial path rather than a prompt, and
    // icon stays None for text and file questions.
    struct Shown {
        Kind kind;
        QString text; // message or prompt
        QString caption;
        MessageIcon icon = MessageIcon::None;
    };

    void answerYesNo(bool yes) { yesNo_.push_back(yes); }
    // Queuing std::nullopt scripts a cancel; it is consumed like any answer and does not count as
    // unanswered.
    void answerText(std::optional<QString> text) { texts_.push_back(std::move(text)); }
    void answerFile(std::optional<QString> name) { files_.push_back(std::move(name)); }

    void showMessage(const QString& text, MessageIcon icon, const QString& caption) override {
        shown_.append({Kind::Message, text, caption, icon});
    }
    bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) override {
        shown_.append({Kind::YesNo, text, caption, icon});
        // With the yes/no queue empty, take() has already counted the miss and the answer falls to
        // No.
        return take(yesNo_).value_or(false);
    }
    std::optional<QString> askText(const QString& caption, const QString& prompt,
                                   const QString& initialText) override {
        shown_.append({Kind::Text, prompt, caption, MessageIcon::None});
        // take() yields an optional of an optional; value_or(std::nullopt) flattens it, so a
        // scripted cancel and a missing answer both return nullopt, but only the missing one
        // raised unanswered_.
        return take(texts_).value_or(std::nullopt);
    }
    std::optional<QString> chooseFile(FileDialogMode mode, const QString& caption,
                                      const QString& initialPath, const QString& filter) override {
        // Only the initial path and caption are kept; mode and filter are not recorded, so tests
        // cannot check them here.
        shown_.append({Kind::File, initialPath, caption, MessageIcon::None});
        return take(files_).value_or(std::nullopt);
    }

    const QList<Shown>& shown() const { return shown_; }
    // The texts of the plain messages, in order.
    QStringList messages() const {
        QStringList out;
        for (const Shown& s : shown_)
            if (s.kind == Kind::Message)
                out.append(s.text);
        return out;
    }
    int unanswered() const { return unanswered_; }
    // Scripted answers nobody asked for.
    std::size_t leftOver() const { return yesNo_.size() + texts_.size() + files_.size(); }
    // Empties the record only; queued answers and the unanswered count stay as they were.
    void clear() { shown_.clear(); }

private:
    // Returns the front answer and removes it, or counts a miss and returns nullopt when the queue
    // is empty.
    template <typename T> std::optional<T> take(std::deque<T>& queue) {
        if (queue.empty()) {
            ++unanswered_;
            return std::nullopt;
        }
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }

    QList<Shown> shown_;
    std::deque<bool> yesNo_;
    std::deque<std::optional<QString>> texts_;
    std::deque<std::optional<QString>> files_;
    int unanswered_ = 0;
};

} // namespace scrapwell
