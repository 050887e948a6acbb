/*
 * Builds the clip hotkey table from the HotKeys store and turns a text into a key string for
 * typing. registerAll walks the store from its first record until AtEnd. For each non-empty text
 * it adds an entry and registers the text's combination under the atom HotkeyAtoms gives that
 * text, which find later maps back to the entry. keyStringForText stands apart from the table and
 * refuses the whole text at the first character it cannot type.
 */
#include "paste/cliphotkeys.h"

#include "paste/hotkeyatoms.h"
#include "paste/hotkeyrecord.h"
#include "platform/globalhotkeys.h"
#include "store/encoding.h"
#include "store/qdb.h"

#include <exception>
#include <string>

namespace scrapwell {

void ClipHotKeyTable::registerAll(qdb::TQDB& hotKeyStore, HotkeyAtoms& atoms,
                                  GlobalHotkeys* hotkeys) {
    // Releasing first keeps a rebuild from registering entries on top of the old table's.
    unregisterAll(hotkeys);
    try {
        // Tested before MoveFirst because the loop reads a record before it checks AtEnd.
        if (hotKeyStore.ItemCount() <= 0)
            return;
        hotKeyStore.MoveFirst();
        std::string content;
        while (true) {
            hotKeyStore.ReadItem(content);
            const HotkeyRecord record =
                decodeHotkeyRecord(QByteArrayView(content.data(), qsizetype(content.size())));
            // Once there are kMaxClipHotKeys entries, the walk still runs to the store's end but
            // adds nothing more.
            if (!record.text.isEmpty() && count() < kMaxClipHotKeys) {
                ClipHotKey entry;
                entry.atom = atoms.add(record.text);
                entry.clipKey = QString::fromStdString(hotKeyStore.CurrentKey());
                // Type is set after Paste, so a record with both flags gets Type; with neither it
                // stays Clipboard.
                if (record.paste)
                    entry.action = ClipHotKeyAction::Paste;
                if (record.typeKeys)
                    entry.action = ClipHotKeyAction::Type;
                entries_.push_back(entry);
                // A text naming no combination, or one the desktop refuses, stays in the
                // table without a hotkey.
                const auto combination = parseClipHotkeyText(record.text);
                if (hotkeys && combination)
                    hotkeys->registerHotKey(entry.atom, combination->modifiers,
                                            combination->virtualKey);
            }
            if (hotKeyStore.AtEnd())
                break;
            hotKeyStore.MoveNext();
        }
    } catch (const std::exception&) {
        // A damaged store: the hotkeys read so far stay registered.
    }
}

void ClipHotKeyTable::unregisterAll(GlobalHotkeys* hotkeys) {
    if (hotkeys)
        for (const ClipHotKey& entry : entries_)
            hotkeys->unregisterHotKey(entry.atom);
    entries_.clear();
}

const ClipHotKey* ClipHotKeyTable::find(int atom) const {
    for (const ClipHotKey& entry : entries_)
        if (entry.atom == atom)
            return &entry;
    return nullptr;
}

std::optional<QByteArray> keyStringForText(const QString& text) {
    // Codes of the key string that are no characters.
    constexpr int kFirstKeyCode = 0xE4;
    constexpr char kEnter = 0x0D, kTab = 0x09;
    QByteArray keys;
    keys.reserve(text.size());
    const QList<uint> codePoints = text.toUcs4();
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t c = codePoints[i];
        if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029) {
            // CR LF is one line break.
            if (c == u'\r' && i + 1 < codePoints.size() && codePoints[i + 1] == u'\n')
                ++i;
            keys.append(kEnter);
        } else if (c == u'\t') {
            keys.append(kTab);
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            // Control characters would be taken as virtual keys (Escape, Caps Lock ...).
        } else {
            const int byte = encoding::unicodeToWindows1252(c);
            // For example "é" is 0xE9, at or above kFirstKeyCode, so the whole text gives nothing.
            if (byte < 0 || byte >= kFirstKeyCode)
                return std::nullopt;
            keys.append(char(byte));
        }
    }
    return keys;
}

} // namespace scrapwell
