#pragma once
// The application's table of hotkey identifiers: one number per name, the same number each
// time the same name is added again (names compare without regard to case), never reused for
// another name. Hotkeys are registered under these numbers.

#include <QHash>
#include <QString>

namespace scrapwell {

class HotkeyAtoms {
public:
    // The identifier of name, made on its first use.
    int add(const QString& name);
    // The identifier of name, or 0 when it was never added.
    int find(const QString& name) const;

private:
    QHash<QString, int> ids_;
    // Identifiers start where string atoms start, away from small numbers used elsewhere.
    int next_ = 0xC000;
};

} // namespace scrapwell
