#pragma once
// What the properties dialog of one clip reads and writes: the editable fields of its detail
// record, its note and its hotkey record. The dialog is a view over this class.

#include "model/detailrecord.h"
#include "paste/hotkeyrecord.h"

#include <QString>

namespace qdb {
class TQDB;
}

namespace scrapwell {

inline const QString kHotkeyInUseMessage =
    QStringLiteral("The HotKey you have chosen is already in use, Please re-select.");
inline const QString kHotkeyKeyMissingMessage =
    QStringLiteral("Please choose a key for the HotKey.");

// What the user edits.
struct ClipPropertiesFields {
    QString name;
    QString window;
    QString url;
    QString comments;
    bool assignHotkey = false;
    HotkeyChoice hotkey;
    bool paste = false;
    bool typeKeys = false;
    friend bool operator==(const ClipPropertiesFields&, const ClipPropertiesFields&) = default;
};

struct LoadedClipProperties {
    bool found = false; // false: the detail store does not hold the clip; all else is empty
    DetailRecord detail;
    QString typeLabel; // "Type : ..."
    QString sizeLabel; // "Size : ... (bytes)"
    QString dateLabel;
    PropertiesIcon icon = PropertiesIcon::Text;
    ClipPropertiesFields fields;
};

class ClipProperties {
public:
    ClipProperties(qdb::TQDB& details, qdb::TQDB& notes, qdb::TQDB& hotKeys)
        : details_(details), notes_(notes), hotKeys_(hotKeys) {}

    // Reads the clip's detail record, note and hotkey record. Store errors are passed on.
    LoadedClipProperties load(const QString& clipKey);

    enum class SaveResult {
        Saved,
        // The detail store does not hold the clip (any more): nothing was written.
        NoClip,
        // A hotkey is to be assigned but its text is incomplete (a modifier of the first six
        // without a key): nothing was written.
        KeyMissing,
        // Another clip's hotkey record names the same combination: nothing was written.
        HotkeyInUse,
    };
    // Writes the fields back: the detail record rebuilt with the category, size, date and type
    // it holds, the note (replaced or added), and the hotkey record (the old one removed, the
    // new one added when a hotkey is assigned). Every check comes before the first write, so
    // a refused save changes nothing, also not the clip's old hotkey. An error of the detail
    // write or the old hotkey's removal is ignored; other store errors are passed on.
    SaveResult save(const QString& clipKey, const ClipPropertiesFields& fields);
    // The detail record written by the last successful save.
    const DetailRecord& savedDetail() const { return saved_; }

    // Whether a hotkey record of a clip other than clipKey names the combination of text (or,
    // for texts naming none, the same text).
    bool hotkeyInUse(const QString& clipKey, const QString& text);

private:
    qdb::TQDB& details_;
    qdb::TQDB& notes_;
    qdb::TQDB& hotKeys_;
    DetailRecord saved_;
};

} // namespace scrapwell
