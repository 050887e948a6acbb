#pragma once
// The six stores of the data directory, in the order they are opened.

#include <array>

namespace scrapwell {

enum class StoreId { Categories, Details, ClipData, NoteData, HotKeys, Rules };

struct StoreFile {
    StoreId id;
    const char* fileName;     // in the data directory
    const char* progressName; // shown while the store loads or saves
};

inline constexpr std::array<StoreFile, 6> kStoreFiles{{
    {StoreId::Categories, "categories.qdb", "Categories"},
    {StoreId::Details, "scrapwell.qdb", "Details"},
    {StoreId::ClipData, "clipdata.qdb", "Clip Data"},
    {StoreId::NoteData, "notes.qdb", "Note Data"},
    {StoreId::HotKeys, "hotkeys.qdb", "Hotkeys"},
    {StoreId::Rules, "rules.qdb", "Rules"},
}};

} // namespace scrapwell
