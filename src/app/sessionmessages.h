#pragma once
// The messages of the running application: boxes on the desktop while someone may answer
// them. Once the run is ending unattended (a termination signal: the session's end, a service
// manager), messages go to the standard error output and questions are declined, so that the
// close never waits for a person.

#include "platform/messages.h"

#include <functional>

namespace scrapwell {

class SessionMessages : public UserMessages {
public:
    // log receives the text of every message shown unattended; standard error when empty.
    explicit SessionMessages(UserMessages& desktop, std::function<void(const QString&)> log = {});

    // From now on for the rest of the run.
    void endUnattended() { unattended_ = true; }
    bool unattended() const { return unattended_; }

    void showMessage(const QString& text, MessageIcon icon = MessageIcon::None,
                     const QString& caption = {}) override;
    void showNotice(const QString& text, MessageIcon icon = MessageIcon::None,
                    const QString& caption = {}) override;
    bool askYesNo(const QString& text, const QString& caption = {},
                  MessageIcon icon = MessageIcon::Question) override;
    std::optional<QString> askText(const QString& caption, const QString& prompt,
                                   const QString& initialText = {}) override;
    std::optional<QString> chooseFile(FileDialogMode mode, const QString& caption,
                                      const QString& initialPath = {},
                                      const QString& filter = {}) override;

private:
    UserMessages& desktop_;
    std::function<void(const QString&)> log_;
    bool unattended_ = false;
};

} // namespace scrapwell
