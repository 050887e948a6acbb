#include "app/application.h"

#include <exception>

namespace scrapwell {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    return guarded(messages_, [&] { return QApplication::notify(receiver, event); });
}

bool TApplication::guarded(UserMessages* messages, const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const std::exception& e) {
        if (messages)
            messages->showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    } catch (...) {
        if (messages)
            messages->showMessage(QStringLiteral("Unexpected error."), MessageIcon::Error);
    }
    return false;
}

} // namespace scrapwell
