#include "app/sessionmessages.h"

#include <cstdio>

namespace scrapwell {

SessionMessages::SessionMessages(UserMessages& desktop, std::function<void(const QString&)> log)
    : desktop_(desktop), log_(std::move(log)) {
    if (!log_)
        log_ = [](const QString& text) {
            std::fprintf(stderr, "scrapwell: %s\n", qUtf8Printable(text));
            std::fflush(stderr);
        };
}

void SessionMessages::showMessage(const QString& text, MessageIcon icon, const QString& caption) {
    if (unattended_)
        log_(text);
    else
        desktop_.showMessage(text, icon, caption);
}

void SessionMessages::showNotice(const QString& text, MessageIcon icon, const QString& caption) {
    if (unattended_)
        log_(text);
    else
        desktop_.showNotice(text, icon, caption);
}

bool SessionMessages::askYesNo(const QString& text, const QString& caption, MessageIcon icon) {
    if (unattended_) {
        log_(text + QStringLiteral(" - No"));
        return false;
    }
    return desktop_.askYesNo(text, caption, icon);
}

std::optional<QString> SessionMessages::askText(const QString& caption, const QString& prompt,
                                                const QString& initialText) {
    if (unattended_)
        return std::nullopt;
    return desktop_.askText(caption, prompt, initialText);
}

std::optional<QString> SessionMessages::chooseFile(FileDialogMode mode, const QString& caption,
                                                   const QString& initialPath,
                                                   const QString& filter) {
    if (unattended_)
        return std::nullopt;
    return desktop_.chooseFile(mode, caption, initialPath, filter);
}

} // namespace scrapwell
