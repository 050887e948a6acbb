#pragma once
// ClipHotKeyTable: the clip hotkeys registered with the desktop, rebuilt from the HotKeys store
// in key order. Each entry maps the identifier a hotkey was registered under back to its clip
// and what pressing it does.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace qdb {
class TQDB;
}

namespace scrapwell {

class GlobalHotkeys;
class HotkeyAtoms;

enum class ClipHotKeyAction {
    Clipboard = 0, // put the clip on the clipboard only
    Paste = 1,     // and paste it into the application in front
    Type = 2,      // and type its text there
};

struct ClipHotKey {
    int atom = 0; // the identifier, the atom of the hotkey text
    QString clipKey;
    ClipHotKeyAction action = ClipHotKeyAction::Clipboard;
    friend bool operator==(const ClipHotKey&, const ClipHotKey&) = default;
};

inline constexpr int kMaxClipHotKeys = 255;

class ClipHotKeyTable {
public:
    // Releases every registered entry, then reads the store from its first record and
    // registers each non-empty hotkey text, up to kMaxClipHotKeys entries. A registration the
    // desktop refuses keeps its entry; a store error ends the pass quietly, keeping what was
    // registered so far. With no hotkeys service the table is built and nothing registered.
    void registerAll(qdb::TQDB& hotKeyStore, HotkeyAtoms& atoms, GlobalHotkeys* hotkeys);
    // Releases the hotkey of every entry and empties the table.
    void unregisterAll(GlobalHotkeys* hotkeys);

    // The first entry registered under atom; null when there is none.
    const ClipHotKey* find(int atom) const;
    const std::vector<ClipHotKey>& entries() const { return entries_; }
    int count() const { return int(entries_.size()); }

private:
    std::vector<ClipHotKey> entries_;
};

// The key string (keystring.h) that types text: line breaks as Enter, tabs as Tab, other
// control characters left out, every other character as its Windows-1252 byte. Nothing when
// a character cannot be typed that way: it has no Windows-1252 byte, or its byte (0xE4-0xFF,
// "ä" to "ÿ") is one of the key string's codes for function keys, cursor keys and modifiers,
// which would press F1, Delete or Alt in its place.
std::optional<QByteArray> keyStringForText(const QString& text);

} // namespace scrapwell
