#include "platform/qt/qtmessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace scrapwell {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString titleOr(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

} // namespace

QtUserMessages::QtUserMessages(QWidget* parent) : parent_(parent) {}

void QtUserMessages::showMessage(const QString& text, MessageIcon icon, const QString& caption) {
    QMessageBox box(boxIcon(icon), titleOr(caption), text, QMessageBox::Ok, parent_);
    box.exec();
}

void QtUserMessages::showNotice(const QString& text, MessageIcon icon, const QString& caption) {
    auto* box = new QMessageBox(boxIcon(icon), titleOr(caption), text, QMessageBox::Ok, parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

bool QtUserMessages::askYesNo(const QString& text, const QString& caption, MessageIcon icon) {
    QMessageBox box(boxIcon(icon), titleOr(caption), text, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtUserMessages::askText(const QString& caption, const QString& prompt,
                                               const QString& initialText) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, titleOr(caption), prompt, QLineEdit::Normal,
                                               initialText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtUserMessages::chooseFile(FileDialogMode mode, const QString& caption,
                                                  const QString& initialPath,
                                                  const QString& filter) {
    const QString name =
        mode == FileDialogMode::Open
            ? QFileDialog::getOpenFileName(parent_, titleOr(caption), initialPath, filter)
            : QFileDialog::getSaveFileName(parent_, titleOr(caption), initialPath, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace scrapwell
