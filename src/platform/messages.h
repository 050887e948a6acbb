#pragma once
// Modal questions and message boxes of the application. Every caller goes through this one
// interface, so tests answer the questions and nothing blocks a test.

#include <QString>
#include <optional>

namespace scrapwell {

enum class MessageIcon { None, Information, Warning, Error, Question };

enum class FileDialogMode { Open, Save };

class UserMessages {
public:
    virtual ~UserMessages() = default;

    // A message with an OK button. An empty caption means the application title.
    virtual void showMessage(const QString& text, MessageIcon icon = MessageIcon::None,
                             const QString& caption = {}) = 0;
    // A message that waits for nobody: shown while the run goes on (a close can come while it
    // shows). By default as showMessage.
    virtual void showNotice(const QString& text, MessageIcon icon = MessageIcon::None,
                            const QString& caption = {}) {
        showMessage(text, icon, caption);
    }
    // Yes and No buttons; true for Yes.
    virtual bool askYesNo(const QString& text, const QString& caption = {},
                          MessageIcon icon = MessageIcon::Question) = 0;
    // A one-line text box preset with initialText; nothing when the user cancels.
    virtual std::optional<QString> askText(const QString& caption, const QString& prompt,
                                           const QString& initialText = {}) = 0;
    // A file name chosen in the file dialog; nothing when the user cancels. filter in Qt's
    // form ("Text files (*.txt);;All files (*)").
    virtual std::optional<QString> chooseFile(FileDialogMode mode, const QString& caption,
                                              const QString& initialPath = {},
                                              const QString& filter = {}) = 0;
};

// For runs with nobody to answer (command-line tools, benchmarks): every question is declined
// and every message goes to report().
class UnattendedMessages : public UserMessages {
public:
    void showMessage(const QString& text, MessageIcon, const QString&) override { report(text); }
    bool askYesNo(const QString&, const QString&, MessageIcon) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseFile(FileDialogMode, const QString&, const QString&,
                                      const QString&) override {
        return std::nullopt;
    }

protected:
    virtual void report(const QString&) {}
};

} // namespace scrapwell
