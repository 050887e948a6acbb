/*
 * Builds the clip editor's find dialog, or, with replacing set, the replace dialog, which adds a
 * replacement box and the Replace and Replace All buttons. The dialog searches nothing itself. It
 * emits findNext from Find Next, replace(false) from Replace and replace(true) from Replace All.
 */
#include "search/widgets/findreplacedialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace scrapwell {

TfrmFindText::TfrmFindText(bool replacing, QWidget* parent) : QDialog(parent) {
    setObjectName(replacing ? QStringLiteral("frmReplaceText") : QStringLiteral("frmFindText"));
    setWindowTitle(replacing ? QStringLiteral("Replace") : QStringLiteral("Find"));
    // The form and the check boxes go in a column on the left, and the buttons are stacked on the
    // right.
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    findText = new QLineEdit(this);
    form->addRow(QStringLiteral("Fi&nd what:"), findText);
    if (replacing) {
        replaceText = new QLineEdit(this);
        form->addRow(QStringLiteral("Re&place with:"), replaceText);
    }
    left->addLayout(form);
    chkWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    left->addWidget(chkWholeWord);
    left->addWidget(chkMatchCase);
    left->addStretch();
    layout->addLayout(left);

    auto* buttons = new QVBoxLayout;
    btnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    btnFindNext->setDefault(true);
    buttons->addWidget(btnFindNext);
    if (replacing) {
        btnReplace = new QPushButton(QStringLiteral("&Replace"), this);
        btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
        buttons->addWidget(btnReplace);
        buttons->addWidget(btnReplaceAll);
        connect(btnReplace, &QPushButton::clicked, this, [this] { emit replace(false); });
        connect(btnReplaceAll, &QPushButton::clicked, this, [this] { emit replace(true); });
    }
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(btnFindNext, &QPushButton::clicked, this, &TfrmFindText::findNext);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Nothing to find without a text.
    const auto update = [this] {
        const bool any = !findText->text().isEmpty();
        btnFindNext->setEnabled(any);
        // btnReplace and btnReplaceAll are created only in the replace dialog, and both are tested
        // through the first.
        if (btnReplace) {
            btnReplace->setEnabled(any);
            btnReplaceAll->setEnabled(any);
        }
    };
    connect(findText, &QLineEdit::textChanged, this, update);
    // This runs once at construction, so every button starts disabled while the new find box is
    // still empty.
    update();
}

} // namespace scrapwell
