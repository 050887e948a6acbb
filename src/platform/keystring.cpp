#include "platform/keystring.h"

#include <QStringList>

namespace scrapwell {

namespace {

// Windows-1252 0x80-0x9F; 0 where the code page has no character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool virtualKey(quint8 code, NamedKey* key) {
    switch (code) {
    case 0x08:
        *key = NamedKey::Backspace;
        return true;
    case 0x09:
        *key = NamedKey::Tab;
        return true;
    case 0x0C:
        *key = NamedKey::Clear;
        return true;
    case 0x0D:
        *key = NamedKey::Return;
        return true;
    case 0x10:
        *key = NamedKey::ShiftKey;
        return true;
    case 0x11:
        *key = NamedKey::CtrlKey;
        return true;
    case 0x12:
        *key = NamedKey::AltKey;
        return true;
    case 0x13:
        *key = NamedKey::Pause;
        return true;
    case 0x14:
        *key = NamedKey::CapsLock;
        return true;
    case 0x1B:
        *key = NamedKey::Escape;
        return true;
    default:
        return false;
    }
}

} // namespace

KeyAction pressAction(KeyModifier modifier) {
    KeyAction a;
    a.kind = KeyAction::Kind::Press;
    a.modifier = modifier;
    return a;
}

KeyAction releaseAction(KeyModifier modifier) {
    KeyAction a;
    a.kind = KeyAction::Kind::Release;
    a.modifier = modifier;
    return a;
}

KeyAction keyAction(NamedKey key) {
    KeyAction a;
    a.kind = KeyAction::Kind::Key;
    a.key = key;
    return a;
}

KeyAction characterAction(char32_t character, bool impliedModifiers) {
    KeyAction a;
    a.kind = KeyAction::Kind::Character;
    a.character = character;
    a.impliedModifiers = impliedModifiers;
    return a;
}

std::vector<KeyAction> decodeKeyString(const QByteArray& keys) {
    static constexpr KeyModifier kModifiers[3] = {KeyModifier::Shift, KeyModifier::Ctrl,
                                                  KeyModifier::Alt};
    std::vector<KeyAction> actions;
    actions.reserve(size_t(keys.size()));
    bool explicitModifier = false;
    for (const char byte : keys) {
        const auto b = quint8(byte);
        if (b >= 0xFA) {
            const KeyModifier modifier = kModifiers[(b - 0xFA) / 2];
            // An even code starts the explicit state, the next odd one ends it, whichever
            // modifier it names.
            const bool press = (b % 2) == 0;
            explicitModifier = press;
            actions.push_back(press ? pressAction(modifier) : releaseAction(modifier));
        } else if (b >= 0xF0) {
            actions.push_back(keyAction(NamedKey(int(NamedKey::Home) + (b - 0xF0))));
        } else if (b >= 0xE4) {
            actions.push_back(keyAction(NamedKey(int(NamedKey::F1) + (b - 0xE4))));
        } else if (b < 0x20) {
            NamedKey key;
            if (virtualKey(b, &key))
                actions.push_back(keyAction(key));
        } else if (b >= 0x80 && b < 0xA0) {
            if (const char16_t c = kCp1252High[b - 0x80])
                actions.push_back(characterAction(c, !explicitModifier));
        } else if (b != 0x7F) {
            actions.push_back(characterAction(char32_t(b), !explicitModifier));
        }
    }
    return actions;
}

bool isTerminalClass(const QString& windowClass) {
    static const QStringList kTerminals = {
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("konsole"),
        QStringLiteral("alacritty"),
        QStringLiteral("kitty"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("st-256color"),
        QStringLiteral("st"),
        QStringLiteral("sakura"),
        QStringLiteral("terminology"),
        QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("foot"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("x-terminal-emulator"),
    };
    return kTerminals.contains(windowClass.trimmed(), Qt::CaseInsensitive);
}

QByteArray pasteKeysFor(const QString& windowClass) {
    return isTerminalClass(windowClass) ? kShiftInsertKeys : kCtrlVKeys;
}

} // namespace scrapwell
