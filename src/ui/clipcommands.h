#pragma once
// The clip list's logic without widgets: the rows of a category read from Details (clips of
// deleted categories re-filed into the default one), the sort order of every column, deleting
// to the Trash and for good, emptying the Trash, moving clips between categories, and which
// clip commands a selection enables.

#include "capture/clipcreation.h"

#include <QString>
#include <QStringView>
#include <QUrl>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qdb {
class TQDB;
}

namespace scrapwell {

class DataStores;

// Clips dragged from the list: their keys, one per line.
inline const QString kClipKeysMime = QStringLiteral("application/x-scrapwell-clip-keys");

inline const QString kEmptyTrashQuestion =
    QStringLiteral("Are you sure you want to permanently remove all items from the trash.");
inline const QString kNewEntryPrompt = QStringLiteral("Please enter a title for your new entry :");
inline const QString kNewEntryTitle = QStringLiteral("Scrapwell Note");
inline const QString kNewEntryText =
    QStringLiteral("Edit this item. Press the Save button above to save it.");

// One list row as the list keeps it: the seven texts as UTF-8 in one block, so that a list of
// 100,000 clips stays small.
class PackedClipRow {
public:
    PackedClipRow() = default;
    explicit PackedClipRow(const ClipListRow& row);
    // Texts by column (UTF-8), already trimmed.
    PackedClipRow(const std::array<std::string_view, kClipListColumns>& texts, int icon);
    PackedClipRow(PackedClipRow&& other) noexcept;
    PackedClipRow& operator=(PackedClipRow&& other) noexcept;
    PackedClipRow(const PackedClipRow& other);
    PackedClipRow& operator=(const PackedClipRow& other);
    ~PackedClipRow();
    // A row that knows only its clip key: its texts are read when the row is first shown.
    // Made in place (emplace_back) where a list of them is filled.
    struct KeyOnly {};
    PackedClipRow(KeyOnly, std::string_view clipKey);
    static PackedClipRow keyOnly(std::string_view clipKey) { return {KeyOnly{}, clipKey}; }
    bool loaded() const { return loaded_; }

    std::string_view bytes(int column) const;
    QString text(int column) const { return QString::fromUtf8(toView(bytes(column))); }
    QString clipKey() const { return text(kClipKeyColumn); }
    int icon() const { return icon_; }
    bool isBitmap() const;
    ClipListRow toRow() const;
    // Heap bytes held besides the object itself.
    std::size_t heapBytes() const { return onHeap() ? s_.heap.ends[kClipListColumns - 1] : 0; }

private:
    static QByteArrayView toView(std::string_view s) { return {s.data(), qsizetype(s.size())}; }
    static constexpr std::size_t kKeyInPlace = 24; // every key a capture makes
    static constexpr std::uint8_t kOnHeap = 0xFF;
    bool onHeap() const { return keyInPlace_ == kOnHeap; }
    void release();
    // The texts on the heap, with where each column ends; or, for a key-only row, its key in
    // place of them (a list of a million clips holds a million such rows).
    union Storage {
        struct {
            char* data;
            std::array<std::uint16_t, kClipListColumns> ends;
        } heap;
        char key[kKeyInPlace];
    };
    Storage s_{};
    std::uint8_t keyInPlace_ = kOnHeap; // the key's length when it is in place
    std::uint8_t icon_ = kIconTextClip;
    bool loaded_ = true;
};

// The row of a detail record: trimmed fields, the full type name, the icon by type and URL.
ClipListRow clipListRow(const QString& clipKey, const DetailRecord& record);

struct ClipListFill {
    std::vector<PackedClipRow> rows; // newest first, key only (PackedClipRow::keyOnly)
    bool trashSeen = false;          // some clip is in the Trash
    int refiled = 0;                 // clips moved into the default category
    // Not empty: the category index is still being built, and the listed clips older than this
    // key are not in rows yet (FillOlderClipRows lists them once it is built).
    std::string olderNotListed;
};

// The list row of a detail record stored under clipKey.
PackedClipRow packedClipRow(std::string_view clipKey, std::string_view record);
// The list row of the clip as Details holds it now; a row of the key alone when Details has no
// such clip or cannot be read. Details' current item stays where it was.
PackedClipRow readClipRow(qdb::TQDB& details, std::string_view clipKey);

// The clips of listedKey in Details, from the last key to the first (newest first), found by
// the category index (built on first use), as rows of their keys: the list reads a row's
// record when it shows the row (readClipRow). Clips whose category has no record in Categories
// are re-filed into defaultKey first (only their Category field changes); without a default
// category they are left alone. With hotKeysOnly only clips that have a hotkey record are
// listed. A store error ends the fill and keeps the rows read so far.
ClipListFill FillClipRows(DataStores& stores, const QString& listedKey, const QString& defaultKey,
                          bool hotKeysOnly = false);
// The newest clips of listedKey first: the index's pass reads records, newest first, until the
// category has wanted clips, and the fill lists what it has then (olderNotListed set), leaving
// the re-filing and the rest to FillOlderClipRows. A whole FillClipRows when the index is
// built, the pass ends on the way, or with hotKeysOnly.
ClipListFill FillNewestClipRows(DataStores& stores, const QString& listedKey,
                                const QString& defaultKey, bool hotKeysOnly, std::size_t wanted);
// FillClipRows (the index built first) whose rows are the clips older than olderThan only.
ClipListFill FillOlderClipRows(DataStores& stores, const QString& listedKey,
                               const QString& defaultKey, bool hotKeysOnly,
                               std::string_view olderThan);

// The comparison of the sort for one column (< 0, 0, > 0), ascending. Names and the other
// texts: ASCII letters upper-cased, then byte by byte; sizes as integers (text that is not a
// number counts as 0); dates as date and time, a date that cannot be read before every other.
int compareClipRows(const PackedClipRow& a, const PackedClipRow& b, int column);
// Sorts by the column, keeping the order of rows that compare equal.
void sortClipRows(std::vector<PackedClipRow>& rows, int column, bool descending);

// Status panel 2: category name + " - " + count + " items     ".
QString clipListStatusText(const QString& categoryKey, int rowCount);

// Overwrites the Category field of the clip's detail record with categoryKey; false (and no
// change) when Details has no such clip. Store errors are passed on.
bool SetClipCategory(qdb::TQDB& details, const QString& categoryKey, const QString& clipKey);

struct DeleteClipResult {
    bool toTrash = false;        // moved to the Trash, else removed for good
    bool hotkeyRemoved = false;  // its hotkey record went: re-register the hotkeys
    bool detailsMissing = false; // Details had no record of it
};

// Deletes one clip of the list showing currentCategoryKey: outside the Trash it goes to the
// Trash and loses its hotkey; inside the Trash its detail, data, note and hotkey records are
// removed. Store errors of the single removals are ignored.
DeleteClipResult DeleteClip(DataStores& stores, const QString& currentCategoryKey,
                            const QString& clipKey);

// "&Empty Trash": removes every clip in the Trash with its data, note and hotkey, then
// compresses Details. Store errors end the visit. Returns the number of clips removed.
int EmptyTrash(DataStores& stores);

// A drop of clips on a tree item is taken only on a category other than the listed one and
// other than the root.
bool acceptsClipDrop(const QString& itemKey, const QString& currentCategoryKey);

// Enabling of the clip commands by the selection.
enum class CommandState { Unchanged, Enabled, Disabled };
struct ListCommandStates {
    // Cut, Delete, Copy, properties, save, e-mail, print, filter.
    CommandState rowCommands = CommandState::Unchanged;
    // Merge, reformat, spell check, find and replace within the clip.
    CommandState textCommands = CommandState::Unchanged;
    // "View as &HTML" (needs the web pane as well).
    CommandState viewAsHtml = CommandState::Unchanged;
    // "Change Ca&se...".
    CommandState changeCase = CommandState::Unchanged;
    friend bool operator==(const ListCommandStates&, const ListCommandStates&) = default;
};
// selectedType: the type of the selected row; nothing when no row is selected.
ListCommandStates listCommandStates(const std::optional<QString>& selectedType,
                                    bool webBrowserAvailable);

// The address a click on a cell opens: cell text containing "://" or "mailto:" that is a
// whole web, FTP or mail address. Other schemes (files, programs' own handlers) are never
// opened from clip text.
std::optional<QUrl> launchableLink(const QString& cellText);

} // namespace scrapwell
