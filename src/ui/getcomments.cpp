#include "ui/getcomments.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace scrapwell {

TfrmGetComments::TfrmGetComments(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Scrapwell Comments"));
    // Captures happen while another program is in front: the question must be seen there.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Label = new QLabel(
        QStringLiteral("This clip matches a rule with an action to prompt for comments"), this);
    Memo = new QPlainTextEdit(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(false);
    btnOK->setAutoDefault(false); // Enter makes a new line in the comments
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(Memo, 1);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 240);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Memo->setFocus();
}

std::optional<QString> GetCommentsPrompt::askComments() {
    TfrmGetComments dialog;
    dialog.Memo->clear();
    if (beforeShow)
        beforeShow(dialog);
    // The copy was made in another program, which keeps the front: a window is activated
    // only once it exists and is shown, so this runs inside the dialog's modal loop.
    QTimer::singleShot(0, &dialog, [this, &dialog] {
        if (input) {
            input->MakeWindowActive(WindowHandle(dialog.winId()), nullptr);
        } else {
            dialog.raise();
            dialog.activateWindow();
        }
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Memo->toPlainText();
}

} // namespace scrapwell
