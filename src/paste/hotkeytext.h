#pragma once
// Shortcut texts as the settings keep them ("Ctrl+V", "Shift+Alt+F5", "CTRL+INS"): the prefixes
// "Shift+", "Ctrl+" and "Alt+", then one key name, all without regard to case.

#include <QString>

namespace scrapwell {

struct HotkeyCombination {
    unsigned modifiers = 0;  // HotkeyModifier bits
    unsigned virtualKey = 0; // 0: no key
    friend bool operator==(const HotkeyCombination&, const HotkeyCombination&) = default;
};

// The combination the text names; no key and no modifiers when the text names no key it knows:
// a letter or digit, "F1"-"F12", "BkSp", "Tab", "Esc", "Enter", "Space", "PgUp", "PgDn", "End",
// "Home", "Left", "Up", "Right", "Down", "Ins", "Del".
HotkeyCombination parseHotkeyText(const QString& text);

} // namespace scrapwell
