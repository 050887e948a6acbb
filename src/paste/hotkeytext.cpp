/*
 * Parses settings shortcut texts: modifier prefixes are stripped in any order, each at most once,
 * and virtualKeyOf names the single key left; an empty or unknown rest gives the all-zero
 * combination.
 */
#include "paste/hotkeytext.h"

#include "platform/globalhotkeys.h"

#include <array>

namespace scrapwell {

namespace {

struct KeyName {
    const char* name;
    unsigned virtualKey;
};

constexpr std::array<KeyName, 15> kKeyNames{{
    {"BkSp", 0x08},
    {"Tab", 0x09},
    {"Esc", 0x1B},
    {"Enter", 0x0D},
    {"Space", 0x20},
    {"PgUp", 0x21},
    {"PgDn", 0x22},
    {"End", 0x23},
    {"Home", 0x24},
    {"Left", 0x25},
    {"Up", 0x26},
    {"Right", 0x27},
    {"Down", 0x28},
    {"Ins", 0x2D},
    {"Del", 0x2E},
}};

struct Prefix {
    const char* text;
    unsigned modifier;
};

constexpr std::array<Prefix, 3> kPrefixes{{
    {"Shift+", kHotkeyShift},
    {"Ctrl+", kHotkeyControl},
    {"Alt+", kHotkeyAlt},
}};

unsigned virtualKeyOf(QStringView name) {
    if (name.size() == 1) {
        // A letter or digit is its own virtual key in upper case: "v" gives 'V'.
        const QChar c = name.front().toUpper();
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            return c.unicode();
        return 0;
    }
    for (const KeyName& key : kKeyNames)
        if (name.compare(QLatin1String(key.name), Qt::CaseInsensitive) == 0)
            return key.virtualKey;
    // F5 gives 0x70 + 4, the codes F1-F12 being consecutive.
    if (name.size() <= 3 && name.front().toUpper() == u'F') {
        bool ok = false;
        const int number = name.mid(1).toInt(&ok);
        // Digits only: no sign, no spaces.
        if (ok && number >= 1 && number <= 12 && name.mid(1).front().isDigit() &&
            name.back().isDigit())
            return 0x70 + unsigned(number - 1);
    }
    return 0;
}

} // namespace

HotkeyCombination parseHotkeyText(const QString& text) {
    QStringView rest(text);
    unsigned modifiers = 0;
    // The list is scanned again after any match, so "Alt+Shift+V" works although Shift comes first
    // in the list. A repeated prefix is not taken, so "Ctrl+Ctrl+V" leaves "Ctrl+V", which names
    // no key.
    for (bool found = true; found;) {
        found = false;
        for (const Prefix& prefix : kPrefixes) {
            const QLatin1String p(prefix.text);
            if (!(modifiers & prefix.modifier) && rest.startsWith(p, Qt::CaseInsensitive)) {
                modifiers |= prefix.modifier;
                rest = rest.mid(p.size());
                found = true;
            }
        }
    }
    // "Ctrl+" alone names no key, so it gives nothing, not bare modifiers.
    if (rest.isEmpty())
        return {};
    const unsigned virtualKey = virtualKeyOf(rest);
    if (!virtualKey)
        return {};
    return {modifiers, virtualKey};
}

} // namespace scrapwell
