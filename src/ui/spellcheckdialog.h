#pragma once
// TfrmSpellCheck: the non-modal spell check dialog over the clip editor. It shows each unknown
// word selected in the editor with the dictionary's suggestions; the walk itself is
// SpellCheckSession's.

#include "ui/spellcheck.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace scrapwell {

class TfrmSpellCheck : public QDialog {
    Q_OBJECT
public:
    // finished: run once at the end of the document ("Spell Check Complete!"), not on Close.
    TfrmSpellCheck(QTextEdit* editor, std::unique_ptr<SpellChecker> checker,
                   std::function<void()> finished, QWidget* parent = nullptr);
    ~TfrmSpellCheck() override;

    // Finds the first unknown word; false (and finished) when there is none.
    bool start();

    QLineEdit* txtChangeTo = nullptr;
    QListWidget* lstSuggestions = nullptr;
    QLabel* lblNotFound = nullptr;
    QPushButton* btnIgnore = nullptr;
    QPushButton* btnIgnoreAll = nullptr;
    QPushButton* btnChange = nullptr;
    QPushButton* btnChangeAll = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnClose = nullptr;

    const SpellCheckSession& session() const { return *session_; }

private:
    // Shows the next unknown word, or ends the check.
    void advance();

    QTextEdit* editor_;
    std::unique_ptr<SpellChecker> checker_;
    std::unique_ptr<SpellCheckSession> session_;
    std::function<void()> finished_;
};

} // namespace scrapwell
