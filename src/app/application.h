#pragma once
// The application object with the general error handler: an error that escapes a command
// is shown and the run goes on.

#include "platform/messages.h"

#include <QApplication>
#include <functional>

namespace scrapwell {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // Where errors are shown; none: they are only swallowed.
    void setErrorMessages(UserMessages* messages) { messages_ = messages; }

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs deliver; an exception it throws is shown (error icon) and gives false.
    static bool guarded(UserMessages* messages, const std::function<bool()>& deliver);

private:
    UserMessages* messages_ = nullptr;
};

} // namespace scrapwell
