#include "internet/widgets/smtp.h"

#include "common/dialogplacement.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <exception>

namespace scrapwell {

TfrmSMTP::TfrmSMTP(ClipMailer& mailer, MailContent content, UserMessages& messages, QWidget* parent)
    : QDialog(parent), mailer_(mailer), content_(std::move(content)), messages_(messages) {
    setObjectName(QStringLiteral("frmSMTP"));
    setWindowTitle(QStringLiteral("Send Clip to Email Recipient"));

    auto* label = new QLabel(QStringLiteral("Send to this email address :"));
    cboEmail = new QComboBox;
    cboEmail->setObjectName(QStringLiteral("cboEmail"));
    cboEmail->setEditable(true);
    cboEmail->setInsertPolicy(QComboBox::InsertAlphabetically);
    cboEmail->completer()->setCompletionMode(QCompleter::InlineCompletion);
    cboEmail->setMinimumWidth(260);
    label->setBuddy(cboEmail);
    // The box's text field is what a screen reader reaches; the label names the combo box only.
    cboEmail->lineEdit()->setAccessibleName(QStringLiteral("Send to this email address"));
    // Asked only while the server wants a login and the secret store keeps no password.
    lblPassword = new QLabel(QStringLiteral("Password :"));
    txtPassword = new QLineEdit;
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(txtPassword);

    btnSend = new QPushButton(QStringLiteral("Send"));
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    StatusBar = new QStatusBar;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);

    auto* fields = new QGridLayout;
    fields->addWidget(label, 0, 0, 1, 2);
    fields->addWidget(cboEmail, 1, 0, 1, 2);
    fields->addWidget(lblPassword, 2, 0);
    fields->addWidget(txtPassword, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(ProgressBar);
    layout->addWidget(StatusBar);

    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(&mailer_, &ClipMailer::statusChanged, StatusBar,
            [this](const QString& text) { StatusBar->showMessage(text); });
    connect(&mailer_, &ClipMailer::progressChanged, ProgressBar, [this](int maximum, int at) {
        ProgressBar->setMaximum(std::max(1, maximum));
        ProgressBar->setValue(std::clamp(at, 0, ProgressBar->maximum()));
    });
    connect(&mailer_, &ClipMailer::sendEnabledChanged, btnSend, &QPushButton::setEnabled);
    connect(&mailer_, &ClipMailer::recipientsChanged, this, [this] { loadRecipients(); });
    connect(&mailer_, &ClipMailer::finished, this, [this](bool) {
        const bool ask = mailer_.needsPassword();
        lblPassword->setVisible(ask);
        txtPassword->setVisible(ask);
        if (!ask)
            txtPassword->clear();
    });
}

void TfrmSMTP::loadRecipients() {
    const QString typed = cboEmail->currentText();
    cboEmail->clear();
    cboEmail->addItems(mailer_.recipients());
    cboEmail->setEditText(typed);
}

void TfrmSMTP::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreDialogOverOwner(*this);
    btnSend->setEnabled(true);
    btnCancel->setEnabled(true);
    const bool ask = mailer_.needsPassword();
    lblPassword->setVisible(ask);
    txtPassword->setVisible(ask);
    StatusBar->clearMessage();
    loadRecipients();
    cboEmail->setEditText(QString());
    cboEmail->setFocus();
}

void TfrmSMTP::btnSendClick() {
    try {
        mailer_.send(cboEmail->currentText(), content_,
                     txtPassword->isVisibleTo(this) ? txtPassword->text() : QString());
    } catch (const std::exception& e) {
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
}

void TfrmSMTP::btnCancelClick() {
    reject();
}

void TfrmSMTP::reject() {
    // Escape and the close button cancel too.
    mailer_.cancel();
    QDialog::reject();
}

} // namespace scrapwell
