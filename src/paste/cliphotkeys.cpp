#include "paste/cliphotkeys.h"

#include "model/textfield.h"
#include "paste/hotkeyatoms.h"
#include "paste/hotkeyrecord.h"
#include "platform/globalhotkeys.h"
#include "store/qdb.h"

#include <exception>
#include <string>

namespace scrapwell {

void ClipHotKeyTable::registerAll(qdb::TQDB& hotKeyStore, HotkeyAtoms& atoms,
                                  GlobalHotkeys* hotkeys) {
    unregisterAll(hotkeys);
    try {
        if (hotKeyStore.ItemCount() <= 0)
            return;
        hotKeyStore.MoveFirst();
        std::string content;
        while (true) {
            hotKeyStore.ReadItem(content);
            const HotkeyRecord record =
                decodeHotkeyRecord(QByteArrayView(content.data(), qsizetype(content.size())));
            if (!record.text.isEmpty() && count() < kMaxClipHotKeys) {
                ClipHotKey entry;
                entry.atom = atoms.add(record.text);
                entry.clipKey = QString::fromStdString(hotKeyStore.CurrentKey());
                if (record.paste)
                    entry.action = ClipHotKeyAction::Paste;
                if (record.typeKeys)
                    entry.action = ClipHotKeyAction::Type;
                entries_.push_back(entry);
                // A text naming no combination, or one the desktop refuses, stays in the
                // table without a hotkey.
                const auto combination = parseHotkeyText(record.text);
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

} // namespace scrapwell
