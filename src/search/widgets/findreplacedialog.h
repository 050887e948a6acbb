#pragma once
// The small find and replace dialogs of the clip editor: the find text, "Match case", "Whole
// word" and, for replacing, the replacement. Searching goes downwards only.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace scrapwell {

class TfrmFindText : public QDialog {
    Q_OBJECT
public:
    // replacing: the replace dialog, with its replacement and the replace buttons.
    explicit TfrmFindText(bool replacing, QWidget* parent = nullptr);

    bool replacing() const { return replaceText != nullptr; }

    QLineEdit* findText = nullptr;
    QLineEdit* replaceText = nullptr; // null in the find dialog
    QCheckBox* chkMatchCase = nullptr;
    QCheckBox* chkWholeWord = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnReplace = nullptr;    // null in the find dialog
    QPushButton* btnReplaceAll = nullptr; // null in the find dialog
    QPushButton* btnCancel = nullptr;

signals:
    void findNext();
    void replace(bool all);
};

} // namespace scrapwell
