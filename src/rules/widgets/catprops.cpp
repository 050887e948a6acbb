#include "rules/widgets/catprops.h"

#include "common/dialogplacement.h"
#include "rules/widgets/numberbox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace scrapwell {

TfrmCatProps::TfrmCatProps(const QString& purgeCode, QWidget* parent)
    : QDialog(parent), form_(CatPropsForm::fromPurgeCode(purgeCode)) {
    setWindowTitle(kCatPropsCaption);
    setObjectName(QStringLiteral("frmCatProps"));
    grpPurge = new QGroupBox(kPurgeRulesGroup, this);
    chkNever = new QCheckBox(kNeverPurgeCaption, grpPurge);
    chkDays = new QCheckBox(kDeleteOlderCaption, grpPurge);
    txtDays = new TNumberBox(grpPurge);
    lblDays = new QLabel(kDaysLabel, grpPurge);
    chkLatest = new QCheckBox(kKeepLatestCaption, grpPurge);
    txtLatest = new TNumberBox(grpPurge);
    lblClips = new QLabel(kClipsLabel, grpPurge);
    for (TNumberBox* box : {txtDays, txtLatest})
        box->setMaximumWidth(70);
    txtDays->setAccessibleName(QStringLiteral("Number of days"));
    txtLatest->setAccessibleName(QStringLiteral("Number of clips"));

    auto* grid = new QGridLayout(grpPurge);
    grid->addWidget(chkNever, 0, 0, 1, 3);
    grid->addWidget(chkDays, 1, 0);
    grid->addWidget(txtDays, 1, 1);
    grid->addWidget(lblDays, 1, 2);
    grid->addWidget(chkLatest, 2, 0);
    grid->addWidget(txtLatest, 2, 1);
    grid->addWidget(lblClips, 2, 2);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpPurge);
    layout->addLayout(buttons);

    connect(chkNever, &QCheckBox::clicked, this, [this] { chkNeverClick(); });
    connect(chkDays, &QCheckBox::clicked, this, [this] { chkDaysClick(); });
    connect(chkLatest, &QCheckBox::clicked, this, [this] { chkLatestClick(); });
    // Every change counts, typed or set by assistive technology.
    connect(txtDays, &QLineEdit::textChanged, this,
            [this](const QString& text) { form_.txtDays = text; });
    connect(txtLatest, &QLineEdit::textChanged, this,
            [this](const QString& text) { form_.txtLatest = text; });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    showForm();
}

void TfrmCatProps::chkNeverClick() {
    form_.chkNeverClick(chkNever->isChecked());
    showForm();
}

void TfrmCatProps::chkDaysClick() {
    form_.chkDaysClick(chkDays->isChecked());
    showForm();
}

void TfrmCatProps::chkLatestClick() {
    form_.chkLatestClick(chkLatest->isChecked());
    showForm();
}

void TfrmCatProps::showForm() {
    const QSignalBlocker a(chkNever), b(chkDays), c(chkLatest);
    chkNever->setChecked(form_.never);
    chkDays->setChecked(form_.days);
    chkLatest->setChecked(form_.latest);
    if (txtDays->text() != form_.txtDays)
        txtDays->setText(form_.txtDays);
    if (txtLatest->text() != form_.txtLatest)
        txtLatest->setText(form_.txtLatest);
    txtDays->setEnabled(form_.daysEnabled);
    txtLatest->setEnabled(form_.latestEnabled);
}

void TfrmCatProps::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreDialogOverOwner(*this);
}

std::optional<QString> TfrmCatProps::ask(const QString& purgeCode, QWidget* parent) {
    TfrmCatProps dialog(purgeCode, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.form().purgeCode();
}

} // namespace scrapwell
