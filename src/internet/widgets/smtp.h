#pragma once
// TfrmSMTP, "Send Clip to Email Recipient": the recipient box, Send and Cancel, a status line
// and a progress bar over a ClipMailer.

#include "internet/clipmailer.h"
#include "platform/messages.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace scrapwell {

class TfrmSMTP : public QDialog {
    Q_OBJECT
public:
    TfrmSMTP(ClipMailer& mailer, MailContent content, UserMessages& messages,
             QWidget* parent = nullptr);

    void btnSendClick();
    void btnCancelClick();

    QComboBox* cboEmail = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnCancel = nullptr;
    QStatusBar* StatusBar = nullptr;
    QProgressBar* ProgressBar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void loadRecipients();

    ClipMailer& mailer_;
    MailContent content_;
    UserMessages& messages_;
};

} // namespace scrapwell
