#pragma once
// Key strings of TypeKeys: one byte per step. 0xFA/0xFB, 0xFC/0xFD, 0xFE/0xFF press and release
// Shift, Ctrl and Alt; 0xF0-0xF9 are Home, End, Up, Down, Left, Right, Page Up, Page Down,
// Insert, Delete; 0xE4-0xEF are F1-F12; 0x00-0x1F are virtual-key codes; every other byte is a
// character (Windows-1252, the code page the strings were made for), typed with the modifiers
// the layout needs unless an explicit modifier press is in effect.

#include <QByteArray>
#include <QString>
#include <vector>

namespace scrapwell {

enum class KeyModifier { Shift, Ctrl, Alt };

enum class NamedKey {
    Home,
    End,
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    // Virtual-key codes below 0x20 that a keyboard has.
    Backspace,
    Tab,
    Clear,
    Return,
    Pause,
    CapsLock,
    Escape,
    ShiftKey,
    CtrlKey,
    AltKey,
};

struct KeyAction {
    enum class Kind {
        Press,     // a modifier goes down
        Release,   // a modifier goes up
        Key,       // a named key, pressed and released
        Character, // the key of a character, pressed and released
    };
    Kind kind = Kind::Key;
    KeyModifier modifier = KeyModifier::Shift; // Press, Release
    NamedKey key = NamedKey::Home;             // Key
    char32_t character = 0;                    // Character
    // Character: the layout's Shift (and AltGr) may be added; false while an explicit modifier
    // press is in effect.
    bool impliedModifiers = true;

    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

KeyAction pressAction(KeyModifier modifier);
KeyAction releaseAction(KeyModifier modifier);
KeyAction keyAction(NamedKey key);
KeyAction characterAction(char32_t character, bool impliedModifiers = true);

// The steps of a key string, one per byte. Virtual-key codes without a key (mouse buttons,
// unassigned codes) and bytes that are no character of the code page give no step.
std::vector<KeyAction> decodeKeyString(const QByteArray& keys);

// The key strings the application types.
inline const QByteArray kCtrlVKeys = QByteArray("\xFC"
                                                "v"
                                                "\xFD");
inline const QByteArray kReleaseModifierKeys = QByteArray("\xFF\xFD\xFB");
inline const QByteArray kMagicPasteKeys = QByteArray("\xFF\xFC"
                                                     "v"
                                                     "\xFD");
// Shift+Insert, the paste of terminals, where Ctrl+V is a control character.
inline const QByteArray kShiftInsertKeys = QByteArray("\xFA\xF8\xFB");

// Whether a window class (the class part of WM_CLASS) is a terminal emulator.
bool isTerminalClass(const QString& windowClass);
// The keys that paste into a window of that class: Shift+Insert for terminals, else Ctrl+V.
QByteArray pasteKeysFor(const QString& windowClass);

} // namespace scrapwell
