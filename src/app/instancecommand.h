#pragma once
// The commands a second start hands to the running copy, for desktops where Scrapwell cannot
// grab keys (Wayland): the user binds them to keys in the compositor.
//   scrapwell --paste-picker       the Paste Picker, as its hotkey opens it
//   scrapwell --magic-paste        Magic Paste on or off, as its menu item
//   scrapwell --toggle             the main window shown or hidden, as the tray's first item
//   scrapwell --clip-hotkey NAME   the clip hotkey NAME (its text in the clip's properties)

#include <QString>
#include <QStringList>
#include <optional>

namespace scrapwell {

struct InstanceCommand {
    QString name; // "paste-picker", "magic-paste", "toggle", "clip-hotkey"
    QString argument;
    friend bool operator==(const InstanceCommand&, const InstanceCommand&) = default;
};

// The command among the program's arguments (without the program's name); nothing when there
// is none. error is set, and nothing returned, for a command without its argument or more
// than one command.
std::optional<InstanceCommand> instanceCommandOf(const QStringList& arguments, QString* error);

} // namespace scrapwell
