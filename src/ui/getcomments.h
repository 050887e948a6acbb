#pragma once
// The dialog a prompting rule opens for the comments of a new clip.

#include "capture/clipcreation.h"
#include "platform/desktopinput.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace scrapwell {

class TfrmGetComments : public QDialog {
public:
    explicit TfrmGetComments(QWidget* parent = nullptr);

    QLabel* Label = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* btnOK = nullptr;
};

// Asks through a TfrmGetComments shown modally, on top of every window, with an empty focused
// text box: the typed text on "OK", nothing when the dialog is closed any other way.
class GetCommentsPrompt : public ClipCommentsPrompt {
public:
    std::optional<QString> askComments() override;
    // Called with the dialog just before it runs, so tests can answer it.
    std::function<void(TfrmGetComments&)> beforeShow;
    // Brings the shown dialog to the front; without it the dialog only asks to be raised.
    DesktopInput* input = nullptr;
};

} // namespace scrapwell
