#include "ui/categoryname.h"

#include "ui/categorycommands.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace scrapwell {

TfrmCategoryName::TfrmCategoryName(UserMessages& messages, const QString& name, QWidget* parent)
    : QDialog(parent), messages_(messages) {
    setObjectName(QStringLiteral("frmCategoryName"));
    setWindowTitle(kCategoryNameCaption);

    lblName = new QLabel(QStringLiteral("Category Name:"));
    txtName = new QLineEdit(name);
    txtName->setObjectName(QStringLiteral("txtName"));
    lblName->setBuddy(txtName);
    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Cancel, Esc and the close box all end in reject().
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, [this] { CategoryNameResult.clear(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblName);
    layout->addWidget(txtName);
    layout->addLayout(buttons);
}

void TfrmCategoryName::btnOKClick() {
    const QString name = txtName->text();
    if (categoryNameTooLong(name)) {
        messages_.showMessage(kCategoryNameTooLongMessage, MessageIcon::Error);
        txtName->setFocus();
        return;
    }
    CategoryNameResult = name;
    accept();
}

void TfrmCategoryName::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreDialogOverOwner(*this);
    txtName->setFocus();
}

QString TfrmCategoryName::ask(UserMessages& messages, const QString& name, QWidget* parent) {
    TfrmCategoryName dialog(messages, name, parent);
    dialog.exec();
    return dialog.CategoryNameResult;
}

} // namespace scrapwell
