/*
 * Loads and saves one clip's properties across the detail, notes and HotKeys stores, all keyed by
 * the UTF-8 bytes of the clip key. load reads whichever records exist. save checks the hotkey text
 * and looks for a clash with hotkeyInUse before its first write, then rewrites the detail record,
 * the note and the hotkey record in that order. Each store is positioned by LocateKey or MoveFirst
 * right before it is read or changed.
 */
#include "paste/clipproperties.h"

#include "model/note.h"
#include "store/qdb.h"

#include <string>

namespace scrapwell {

namespace {

std::string keyOf(const QString& clipKey) {
    return clipKey.toUtf8().toStdString();
}

QByteArrayView view(const std::string& content) {
    return QByteArrayView(content.data(), qsizetype(content.size()));
}

} // namespace

LoadedClipProperties ClipProperties::load(const QString& clipKey) {
    LoadedClipProperties loaded;
    const std::string key = keyOf(clipKey);
    if (!details_.LocateKey(key))
        return loaded;
    std::string content;
    details_.ReadItem(content);
    // found is set only after the detail record is located; without one the note and hotkey are
    // not read either.
    loaded.found = true;
    loaded.detail = parseDetailRecord(view(content));
    const DetailRecord& d = loaded.detail;
    loaded.fields.name = d.name;
    loaded.fields.window = d.window;
    loaded.fields.url = d.url;
    const std::optional<ClipType> type = clipTypeFromStoredName(d.type);
    // Any other type, also a name clipTypeFromStoredName does not know, shows the stored Type
    // field as it is.
    loaded.typeLabel = type == ClipType::DropFiles
                           ? QStringLiteral("Type : Drop File (Converts to Text if edited)")
                           : QStringLiteral("Type : ") + d.type;
    loaded.sizeLabel = QStringLiteral("Size : ") + d.size + QStringLiteral(" (bytes)");
    loaded.dateLabel = d.date;
    loaded.icon = clipPropertiesIcon(type, !d.url.isEmpty());

    if (notes_.LocateKey(key)) {
        notes_.ReadItem(content);
        loaded.fields.comments = decodeNote(view(content));
    }
    if (hotKeys_.LocateKey(key)) {
        hotKeys_.ReadItem(content);
        const HotkeyRecord record = decodeHotkeyRecord(view(content));
        // The checkbox follows the record's presence, not whether its text parses.
        loaded.fields.assignHotkey = true;
        // A text that names no combination shows no entries; saving asks for new ones.
        loaded.fields.hotkey = hotkeyChoiceOf(record.text).value_or(HotkeyChoice{});
        loaded.fields.paste = record.paste;
        loaded.fields.typeKeys = record.typeKeys;
    }
    return loaded;
}

bool ClipProperties::hotkeyInUse(const QString& clipKey, const QString& text) {
    // An empty store means no clash and keeps MoveFirst from running on no record.
    if (hotKeys_.ItemCount() <= 0)
        return false;
    const auto combination = parseClipHotkeyText(text);
    const std::string own = keyOf(clipKey);
    std::string content;
    hotKeys_.MoveFirst();
    while (true) {
        // The clip's own record is replaced by this save: it clashes with nothing.
        if (qdb::compareKeys(hotKeys_.CurrentKey(), own) != 0) {
            hotKeys_.ReadItem(content);
            const QString other = decodeHotkeyRecord(view(content)).text;
            // "1A" and "A" are both Ctrl+Alt+A.
            if (other == text || (combination && parseClipHotkeyText(other) == combination))
                return true;
        }
        // Tested after the comparison so the last record is checked before giving false.
        if (hotKeys_.AtEnd())
            return false;
        hotKeys_.MoveNext();
    }
}

ClipProperties::SaveResult ClipProperties::save(const QString& clipKey,
                                                const ClipPropertiesFields& fields) {
    const std::string key = keyOf(clipKey);
    // Without the clip's own detail record the current item would be another clip's.
    if (!details_.LocateKey(key))
        return SaveResult::NoClip;
    std::string content;
    details_.ReadItem(content);
    DetailRecord detail = parseDetailRecord(view(content));

    QString hotkeyText;
    if (fields.assignHotkey) {
        const auto text = hotkeyTextOf(fields.hotkey);
        if (!text)
            return SaveResult::KeyMissing;
        if (hotkeyInUse(clipKey, *text))
            return SaveResult::HotkeyInUse;
        hotkeyText = *text;
    }

    detail.name = fields.name;
    detail.window = fields.window;
    detail.url = fields.url;
    try {
        // Located again before replacing; a failed replace keeps the stored record while saved_
        // below still takes the new fields.
        if (details_.LocateKey(key))
            details_.ReplaceItem(serializeDetailRecord(detail).toStdString());
    } catch (const qdb::EQDBError&) {
        // The other fields are still worth saving.
    }
    // The round trip gives saved_ the values a later read of the serialized record would give, not
    // the raw dialog fields.
    saved_ = parseDetailRecord(serializeDetailRecord(detail));

    const QByteArray note = encodeNote(fields.comments);
    const std::string_view noteBytes(note.constData(), size_t(note.size()));
    // An absent note is added, so a save leaves the clip with a note record even for empty
    // comments.
    if (notes_.LocateKey(key))
        notes_.ReplaceItem(noteBytes);
    else
        notes_.AddItem(noteBytes, key);

    try {
        if (hotKeys_.LocateKey(key))
            hotKeys_.RemoveItem();
    } catch (const qdb::EQDBError&) {
        // Adding the new record below reports a store that cannot be written.
    }
    if (fields.assignHotkey) {
        const QByteArray record = encodeHotkeyRecord({hotkeyText, fields.paste, fields.typeKeys});
        hotKeys_.AddItem(std::string_view(record.constData(), size_t(record.size())), key);
    }
    return SaveResult::Saved;
}

} // namespace scrapwell
