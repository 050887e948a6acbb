#pragma once
// TfrmCategoryName: asks for the name of a new or renamed category, at most 38 characters.

#include "common/dialogplacement.h"
#include "platform/messages.h"

#include <QDialog>
#include <QRect>

class QLabel;
class QLineEdit;
class QPushButton;

namespace scrapwell {

inline const QString kCategoryNameCaption = QStringLiteral("Category Edit");

class TfrmCategoryName : public QDialog {
    Q_OBJECT
public:
    // The name box starts with name; messages shows the refusal of a too long name.
    TfrmCategoryName(UserMessages& messages, const QString& name, QWidget* parent = nullptr);

    // The entered name after "OK" (which may be empty); empty after any other way out.
    QString CategoryNameResult;

    QLabel* lblName = nullptr;
    QLineEdit* txtName = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOKClick();

    // Shows the dialog modally over parent and returns CategoryNameResult.
    static QString ask(UserMessages& messages, const QString& name, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    UserMessages& messages_;
};

} // namespace scrapwell
