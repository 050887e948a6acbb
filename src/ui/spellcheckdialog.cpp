#include "ui/spellcheckdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace scrapwell {

TfrmSpellCheck::TfrmSpellCheck(QTextEdit* editor, std::unique_ptr<SpellChecker> checker,
                               std::function<void()> finished, QWidget* parent)
    : QDialog(parent), editor_(editor), checker_(std::move(checker)),
      session_(std::make_unique<SpellCheckSession>(*editor->document(), *checker_)),
      finished_(std::move(finished)) {
    setObjectName(QStringLiteral("TfrmSpellCheck"));
    setWindowTitle(kSpellCheckCaption);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    lblNotFound = new QLabel;
    txtChangeTo = new QLineEdit;
    lstSuggestions = new QListWidget;
    btnIgnore = new QPushButton(tr("&Ignore"));
    btnIgnoreAll = new QPushButton(tr("I&gnore All"));
    btnChange = new QPushButton(tr("&Change"));
    btnChangeAll = new QPushButton(tr("Change A&ll"));
    btnAdd = new QPushButton(tr("&Add"));
    btnClose = new QPushButton(tr("Close"));
    btnChange->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Not in dictionary:")), 0, 0);
    grid->addWidget(lblNotFound, 0, 1);
    grid->addWidget(new QLabel(tr("Change to:")), 1, 0);
    grid->addWidget(txtChangeTo, 1, 1);
    grid->addWidget(new QLabel(tr("Suggestions:")), 2, 0, Qt::AlignTop);
    grid->addWidget(lstSuggestions, 2, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnIgnore, btnIgnoreAll, btnChange, btnChangeAll, btnAdd, btnClose})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);

    connect(lstSuggestions, &QListWidget::currentTextChanged, txtChangeTo, &QLineEdit::setText);
    connect(btnIgnore, &QPushButton::clicked, this, [this] {
        session_->ignore();
        advance();
    });
    connect(btnIgnoreAll, &QPushButton::clicked, this, [this] {
        session_->ignoreAll();
        advance();
    });
    connect(btnChange, &QPushButton::clicked, this, [this] {
        session_->change(txtChangeTo->text());
        advance();
    });
    connect(btnChangeAll, &QPushButton::clicked, this, [this] {
        session_->changeAll(txtChangeTo->text());
        advance();
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        session_->addToDictionary();
        advance();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

TfrmSpellCheck::~TfrmSpellCheck() = default;

bool TfrmSpellCheck::start() {
    advance();
    return session_->current().has_value();
}

void TfrmSpellCheck::advance() {
    // The editor may have gone (another clip shown); the walk then ends.
    const std::optional<Misspelling> word = editor_ ? session_->next() : std::nullopt;
    if (!word) {
        hide();
        if (finished_)
            finished_();
        close();
        return;
    }
    QTextCursor cursor(editor_->document());
    cursor.setPosition(word->position);
    cursor.setPosition(word->position + word->length, QTextCursor::KeepAnchor);
    editor_->setTextCursor(cursor);
    editor_->ensureCursorVisible();
    lblNotFound->setText(word->word);
    lstSuggestions->clear();
    lstSuggestions->addItems(word->suggestions);
    txtChangeTo->setText(word->suggestions.isEmpty() ? word->word : word->suggestions.first());
    if (!word->suggestions.isEmpty())
        lstSuggestions->setCurrentRow(0);
}

} // namespace scrapwell
