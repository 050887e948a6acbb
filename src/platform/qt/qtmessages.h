#pragma once
// The message interface on the desktop: QMessageBox, QInputDialog and QFileDialog.

#include "platform/messages.h"

#include <QPointer>

class QWidget;

namespace scrapwell {

class QtUserMessages : public UserMessages {
public:
    // Boxes are modal to parent (may be null) and centred over it.
    explicit QtUserMessages(QWidget* parent = nullptr);

    void showMessage(const QString& text, MessageIcon icon = MessageIcon::None,
                     const QString& caption = {}) override;
    // A box that is not modal and goes when closed.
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
    QPointer<QWidget> parent_;
};

} // namespace scrapwell
