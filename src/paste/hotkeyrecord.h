#pragma once
// The hotkey record of a clip (HotKeys store, keyed by the clip key): the hotkey text in 50
// single-byte characters padded with spaces, then the paste flag and the type-keys flag ('1' or
// '0'). The text names the key combination: a modifier digit and a key character ("37" is
// Ctrl+Shift+7), "F1"-"F12", or one key character alone (read as Ctrl+Alt).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace scrapwell {

inline constexpr qsizetype kHotkeyRecordSize = 52;
inline constexpr qsizetype kHotkeyTextWidth = 50;

struct HotkeyRecord {
    QString text; // trimmed
    bool paste = false;
    bool typeKeys = false;
    friend bool operator==(const HotkeyRecord&, const HotkeyRecord&) = default;
};

QByteArray encodeHotkeyRecord(const HotkeyRecord& record);
// A short record gives what its bytes hold: missing flags read as off.
HotkeyRecord decodeHotkeyRecord(QByteArrayView bytes);

// What a hotkey text registers: GlobalHotkeys modifier bits and a Windows virtual key.
struct ClipHotkeyCombination {
    unsigned modifiers = 0;
    unsigned virtualKey = 0;
    friend bool operator==(const ClipHotkeyCombination&, const ClipHotkeyCombination&) = default;
};
// The combination of a trimmed hotkey text; nothing for a text that names none (empty, an
// unknown modifier digit, a key other than A-Z and 0-9, a function key outside F1-F12).
// Letters are taken in either case.
std::optional<ClipHotkeyCombination> parseClipHotkeyText(const QString& text);

// The hotkey editor of the properties dialog: a modifier list ("CTRL-ALT", "SHIFT-ALT",
// "CTRL-SHIFT", "ALT", "CTRL", "SHIFT", "F1" ... "F12") and a key list ("A" ... "Z", "0" ...
// "9"). The first six modifier entries need a key; the function keys take none.
const QStringList& hotkeyModifierEntries();
const QStringList& hotkeyKeyEntries();
inline constexpr int kFirstFunctionKeyEntry = 6;

struct HotkeyChoice {
    int modifier = -1; // entry of the modifier list, -1 none
    int key = -1;      // entry of the key list, -1 none
    friend bool operator==(const HotkeyChoice&, const HotkeyChoice&) = default;
};
inline bool needsKey(int modifierEntry) {
    return modifierEntry >= 0 && modifierEntry < kFirstFunctionKeyEntry;
}
// The text of a choice: entry + 1 as a digit and the key for the first six modifiers, the
// entry's own text for a function key. Nothing when a key is needed and none is chosen, or no
// modifier is chosen.
std::optional<QString> hotkeyTextOf(const HotkeyChoice& choice);
// The entries that show a stored text; nothing for a text that names no combination.
std::optional<HotkeyChoice> hotkeyChoiceOf(const QString& text);

} // namespace scrapwell
