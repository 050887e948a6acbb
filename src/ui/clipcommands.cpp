#include "ui/clipcommands.h"

#include "data/datastores.h"
#include "model/categorykey.h"
#include "model/detailrecord.h"
#include "model/textfield.h"
#include "store/qdb.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

namespace scrapwell {

namespace {

// Copies a row's short texts with fixed-size moves (the last one overlapping) instead of a call
// to memcpy per text: in this process a library call per cell cost more than the rest of the
// row (glibc picks its AVX-512 memcpy, and the process runs with the AVX state in use).
inline void copyCell(char* to, const char* from, std::size_t n) {
    if (n >= 16) {
        std::size_t at = 0;
        for (; at + 16 <= n; at += 16)
            std::memcpy(to + at, from + at, 16);
        if (at < n)
            std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(to, from, 2);
        std::memcpy(to + n - 2, from + n - 2, 2);
    } else if (n == 1) {
        *to = *from;
    }
}

// Longest text kept per cell; record fields are far shorter, rows from elsewhere are cut.
constexpr std::size_t kMaxCellBytes = 4096;

std::string toStd(const QString& text) {
    return text.toUtf8().toStdString();
}

// The type as the list shows it: the full name of a known type, else the field.
std::string_view shownType(std::string_view stored, std::optional<ClipType>& type) {
    type = clipTypeFromNameBytes(stored);
    return type ? clipTypeNameBytes(*type) : stored;
}

std::string_view cutCell(std::string_view s) {
    if (s.size() <= kMaxCellBytes)
        return s;
    std::size_t end = kMaxCellBytes;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        --end;
    return s.substr(0, end);
}

// Record bytes with the Category field replaced; the record keeps its length.
std::string withCategory(std::string record, const QString& categoryKey) {
    if (record.size() < std::size_t(kDetailCategory.width))
        record.resize(std::size_t(kDetailCategory.width), ' ');
    const QByteArray field = fixedWidthField(categoryKey, kDetailCategory.width);
    record.replace(std::size_t(kDetailCategory.offset), std::size_t(kDetailCategory.width),
                   field.constData(), std::size_t(field.size()));
    return record;
}

// Category keys of the category records, from their 7th character on, as UTF-8.
std::unordered_set<std::string> existingCategories(qdb::TQDB& categories) {
    std::unordered_set<std::string> keys;
    std::vector<std::string> recordKeys;
    categories.ListKeys(recordKeys);
    for (const std::string& key : recordKeys) {
        const QString text = categoryKeyOfRecord(
            decodeStoredText(QByteArrayView(key.data(), qsizetype(key.size()))));
        if (!text.isEmpty())
            keys.insert(toStd(text));
    }
    return keys;
}

void removeIfPresent(qdb::TQDB& store, const std::string& key) {
    try {
        if (store.LocateKey(key))
            store.RemoveItem();
    } catch (const qdb::EQDBError&) {
        // A record that cannot be removed stays; the others still go.
    }
}

bool removeHotkey(qdb::TQDB& hotKeys, const std::string& key) {
    try {
        if (!hotKeys.LocateKey(key))
            return false;
        hotKeys.RemoveItem();
    } catch (const qdb::EQDBError&) {
    }
    return true;
}

// The byte comparison of the texts with ASCII letters upper-cased; a NUL ends a text.
int compareUpper(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y || x == 0)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    const unsigned char nextA = a.size() > n ? static_cast<unsigned char>(a[n]) : 0;
    const unsigned char nextB = b.size() > n ? static_cast<unsigned char>(b[n]) : 0;
    return nextA < nextB ? -1 : (nextA > nextB ? 1 : 0);
}

std::int64_t sizeValue(std::string_view s) {
    bool ok = false;
    const qlonglong v = QByteArrayView(s.data(), qsizetype(s.size())).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

constexpr std::int64_t kUnreadableDate = -1;

// The date and time as yyyyMMddhhmmss; kUnreadableDate when it cannot be read. The written
// form "dd/MM/yyyy HH:mm:ss" is read directly, every other through parseDetailDate.
std::int64_t dateValue(std::string_view s) {
    auto digits = [&](std::size_t at, std::size_t n, int& out) {
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int d = 0, mo = 0, y = 0, h = 0, mi = 0, se = 0;
    if (s.size() == 19 && s[2] == '/' && s[5] == '/' && s[10] == ' ' && s[13] == ':' &&
        s[16] == ':' && digits(0, 2, d) && digits(3, 2, mo) && digits(6, 4, y) &&
        digits(11, 2, h) && digits(14, 2, mi) && digits(17, 2, se) && QDate::isValid(y, mo, d) &&
        QTime::isValid(h, mi, se)) {
    } else {
        const std::optional<QDateTime> parsed =
            parseDetailDate(QString::fromUtf8(s.data(), qsizetype(s.size())));
        if (!parsed)
            return kUnreadableDate;
        const QDate date = parsed->date();
        const QTime time = parsed->time();
        y = date.year();
        mo = date.month();
        d = date.day();
        h = time.hour();
        mi = time.minute();
        se = time.second();
    }
    return ((((std::int64_t(y) * 100 + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + se;
}

int compareNumbers(std::int64_t a, std::int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// ---- PackedClipRow ----

PackedClipRow::PackedClipRow(const std::array<std::string_view, kClipListColumns>& texts, int icon)
    : icon_(static_cast<std::uint8_t>(icon)) {
    std::size_t total = 0;
    std::array<std::string_view, kClipListColumns> cells;
    for (int c = 0; c < kClipListColumns; ++c) {
        cells[std::size_t(c)] = cutCell(texts[std::size_t(c)]);
        total += cells[std::size_t(c)].size();
    }
    s_.heap.data = new char[total == 0 ? 1 : total];
    std::size_t at = 0;
    for (int c = 0; c < kClipListColumns; ++c) {
        copyCell(s_.heap.data + at, cells[std::size_t(c)].data(), cells[std::size_t(c)].size());
        at += cells[std::size_t(c)].size();
        s_.heap.ends[std::size_t(c)] = static_cast<std::uint16_t>(at);
    }
}

PackedClipRow::PackedClipRow(const ClipListRow& row) {
    const std::array<QByteArray, kClipListColumns> utf8{
        row.caption.toUtf8(), row.size.toUtf8(), row.date.toUtf8(),   row.window.toUtf8(),
        row.type.toUtf8(),    row.url.toUtf8(),  row.clipKey.toUtf8()};
    std::array<std::string_view, kClipListColumns> texts;
    for (std::size_t c = 0; c < utf8.size(); ++c)
        texts[c] = std::string_view(utf8[c].constData(), std::size_t(utf8[c].size()));
    *this = PackedClipRow(texts, row.icon);
}

PackedClipRow::PackedClipRow(const PackedClipRow& other)
    : s_(other.s_), keyInPlace_(other.keyInPlace_), icon_(other.icon_), loaded_(other.loaded_) {
    if (!onHeap() || !other.s_.heap.data)
        return;
    const std::size_t total = s_.heap.ends[kClipListColumns - 1];
    s_.heap.data = new char[total == 0 ? 1 : total];
    copyCell(s_.heap.data, other.s_.heap.data, total);
}

PackedClipRow::PackedClipRow(PackedClipRow&& other) noexcept
    : s_(other.s_), keyInPlace_(other.keyInPlace_), icon_(other.icon_), loaded_(other.loaded_) {
    other.s_ = Storage{};
    other.keyInPlace_ = kOnHeap;
}

PackedClipRow& PackedClipRow::operator=(PackedClipRow&& other) noexcept {
    if (this != &other) {
        release();
        s_ = other.s_;
        keyInPlace_ = other.keyInPlace_;
        icon_ = other.icon_;
        loaded_ = other.loaded_;
        other.s_ = Storage{};
        other.keyInPlace_ = kOnHeap;
    }
    return *this;
}

PackedClipRow& PackedClipRow::operator=(const PackedClipRow& other) {
    if (this != &other)
        *this = PackedClipRow(other);
    return *this;
}

PackedClipRow::~PackedClipRow() {
    release();
}

void PackedClipRow::release() {
    if (onHeap())
        delete[] s_.heap.data;
    s_ = Storage{};
    keyInPlace_ = kOnHeap;
}

PackedClipRow::PackedClipRow(KeyOnly, std::string_view clipKey) : loaded_(false) {
    const std::size_t n = clipKey.size();
    if (n <= kKeyInPlace) {
        copyCell(s_.key, clipKey.data(), n);
        keyInPlace_ = static_cast<std::uint8_t>(n);
    } else {
        std::array<std::string_view, kClipListColumns> texts{};
        texts[kClipKeyColumn] = clipKey;
        *this = PackedClipRow(texts, kIconTextClip);
        loaded_ = false;
    }
}

std::string_view PackedClipRow::bytes(int column) const {
    if (column < 0 || column >= kClipListColumns)
        return {};
    if (!onHeap())
        return column == kClipKeyColumn ? std::string_view(s_.key, keyInPlace_)
                                        : std::string_view();
    if (!s_.heap.data)
        return {};
    const std::size_t begin = column == 0 ? 0 : s_.heap.ends[std::size_t(column - 1)];
    return {s_.heap.data + begin, s_.heap.ends[std::size_t(column)] - begin};
}

bool PackedClipRow::isBitmap() const {
    return clipTypeFromNameBytes(bytes(kTypeColumn)) == ClipType::Bitmap;
}

ClipListRow PackedClipRow::toRow() const {
    ClipListRow row;
    row.caption = text(kNameColumn);
    row.size = text(kSizeColumn);
    row.date = text(kDateColumn);
    row.window = text(kWindowColumn);
    row.type = text(kTypeColumn);
    row.url = text(kUrlColumn);
    row.clipKey = text(kClipKeyColumn);
    row.icon = icon_;
    return row;
}

ClipListRow clipListRow(const QString& clipKey, const DetailRecord& record) {
    ClipListRow row;
    row.caption = record.name.trimmed();
    row.size = record.size.trimmed();
    row.date = record.date.trimmed();
    row.window = record.window.trimmed();
    const QString stored = record.type.trimmed();
    const std::optional<ClipType> type = clipTypeFromName(stored);
    row.type = type ? clipTypeName(*type) : stored;
    row.url = record.url.trimmed();
    row.clipKey = clipKey;
    row.icon = clipListIcon(type, !row.url.isEmpty());
    return row;
}

PackedClipRow packedClipRow(std::string_view clipKey, std::string_view record) {
    std::string scratch[kClipListColumns];
    std::optional<ClipType> type;
    std::array<std::string_view, kClipListColumns> texts{
        detailFieldUtf8(record, kDetailName, scratch[0]),
        detailFieldUtf8(record, kDetailSize, scratch[1]),
        detailFieldUtf8(record, kDetailDate, scratch[2]),
        detailFieldUtf8(record, kDetailWindow, scratch[3]),
        {},
        detailFieldUtf8(record, kDetailUrl, scratch[5]),
        clipKey};
    texts[kTypeColumn] = shownType(detailFieldUtf8(record, kDetailType, scratch[4]), type);
    return PackedClipRow(texts, clipListIcon(type, !texts[kUrlColumn].empty()));
}

PackedClipRow readClipRow(qdb::TQDB& details, std::string_view clipKey) {
    std::array<std::string_view, kClipListColumns> none{};
    none[kClipKeyColumn] = clipKey;
    PackedClipRow row(none, kIconTextClip);
    // A pass over Details may be in the middle of its visit (rows are shown while it reports
    // progress): its current item is put back.
    const std::string current = details.CurrentKey();
    try {
        if (details.LocateKey(clipKey))
            row = packedClipRow(clipKey, details.ScanView());
        if (!current.empty())
            details.LocateKey(current);
    } catch (const qdb::EQDBError&) {
        // The row shows its key alone.
    }
    return row;
}

// ---- Filling ----

namespace {

ClipListFill fillClipRows(DataStores& stores, const QString& listedKey, const QString& defaultKey,
                          bool hotKeysOnly, std::string_view olderThan) {
    ClipListFill fill;
    std::unordered_set<std::string> existing;
    try {
        existing = existingCategories(stores.Categories);
    } catch (const qdb::EQDBError&) {
        // Without the category records nothing can be called an orphan.
        return fill;
    }
    qdb::TQDB& details = stores.Details;
    ClipCategoryIndex& index = stores.categoryIndex;
    const std::string defaultCategory = toStd(defaultKey);
    std::string content;
    try {
        if (!index.built())
            index.build();
        for (const std::string& category : index.categories()) {
            if (defaultKey.isEmpty() || category == defaultCategory || existing.count(category))
                continue;
            for (const std::string& key : index.clipsOf(category).keys()) {
                if (!details.LocateKey(key))
                    continue;
                details.ReadItem(content);
                details.ReplaceItem(withCategory(std::move(content), defaultKey));
                ++fill.refiled;
            }
        }
        fill.trashSeen = !index.clipsOf(toStd(kTrashCategoryKey)).empty();
        // Nothing changes the store below: the list of keys stays valid.
        const ClipKeyList& clips = index.clipsOf(toStd(listedKey));
        fill.rows.reserve(clips.size());
        for (std::size_t i = clips.size(); i-- > 0;) {
            const std::string_view key = clips.at(i);
            if (!olderThan.empty() && qdb::compareKeys(key, olderThan) >= 0)
                continue;
            if (hotKeysOnly && !stores.HotKeys.LocateKey(key))
                continue;
            fill.rows.emplace_back(PackedClipRow::KeyOnly{}, key);
        }
    } catch (const qdb::EQDBError&) {
        // The list keeps what was read.
    }
    return fill;
}

} // namespace

ClipListFill FillClipRows(DataStores& stores, const QString& listedKey, const QString& defaultKey,
                          bool hotKeysOnly) {
    return fillClipRows(stores, listedKey, defaultKey, hotKeysOnly, {});
}

ClipListFill FillOlderClipRows(DataStores& stores, const QString& listedKey,
                               const QString& defaultKey, bool hotKeysOnly,
                               std::string_view olderThan) {
    return fillClipRows(stores, listedKey, defaultKey, hotKeysOnly, olderThan);
}

ClipListFill FillNewestClipRows(DataStores& stores, const QString& listedKey,
                                const QString& defaultKey, bool hotKeysOnly, std::size_t wanted) {
    ClipCategoryIndex& index = stores.categoryIndex;
    if (hotKeysOnly || index.built())
        return FillClipRows(stores, listedKey, defaultKey, hotKeysOnly);
    // A few screens of rows cost about as much as reading them when shown.
    constexpr std::size_t kStep = 1024;
    const std::string listed = toStd(listedKey);
    ClipListFill fill;
    try {
        while (index.clipsOf(listed).size() < wanted)
            if (index.buildSome(kStep))
                return FillClipRows(stores, listedKey, defaultKey, hotKeysOnly);
    } catch (const qdb::EQDBError&) {
        // As a whole fill that fails: nothing listed.
        return fill;
    }
    fill.olderNotListed = index.passedTo();
    const ClipKeyList& clips = index.clipsOf(listed);
    fill.rows.reserve(clips.size());
    for (std::size_t i = clips.size(); i-- > 0;)
        fill.rows.emplace_back(PackedClipRow::KeyOnly{}, clips.at(i));
    return fill;
}

// ---- Sorting ----

int compareClipRows(const PackedClipRow& a, const PackedClipRow& b, int column) {
    switch (column) {
    case kSizeColumn:
        return compareNumbers(sizeValue(a.bytes(column)), sizeValue(b.bytes(column)));
    case kDateColumn:
        return compareNumbers(dateValue(a.bytes(column)), dateValue(b.bytes(column)));
    default:
        return compareUpper(a.bytes(column), b.bytes(column));
    }
}

void sortClipRows(std::vector<PackedClipRow>& rows, int column, bool descending) {
    const int sign = descending ? -1 : 1;
    if (column == kSizeColumn || column == kDateColumn) {
        // Each row's value once, not once per comparison.
        std::vector<std::pair<std::int64_t, std::size_t>> order(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            order[i] = {column == kSizeColumn ? sizeValue(rows[i].bytes(column))
                                              : dateValue(rows[i].bytes(column)),
                        i};
        std::stable_sort(order.begin(), order.end(), [sign](const auto& x, const auto& y) {
            return sign * compareNumbers(x.first, y.first) < 0;
        });
        std::vector<PackedClipRow> sorted;
        sorted.reserve(rows.size());
        for (const auto& entry : order)
            sorted.push_back(std::move(rows[entry.second]));
        rows = std::move(sorted);
        return;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [column, sign](const PackedClipRow& x, const PackedClipRow& y) {
                         return sign * compareClipRows(x, y, column) < 0;
                     });
}

QString clipListStatusText(const QString& categoryKey, int rowCount) {
    return categoryKey.mid(2 * kIdLength) + QStringLiteral(" - ") + QString::number(rowCount) +
           QStringLiteral(" items     ");
}

// ---- Commands on the stores ----

bool SetClipCategory(qdb::TQDB& details, const QString& categoryKey, const QString& clipKey) {
    if (!details.LocateKey(toStd(clipKey)))
        return false;
    std::string content;
    details.ReadItem(content);
    details.ReplaceItem(withCategory(std::move(content), categoryKey));
    return true;
}

DeleteClipResult DeleteClip(DataStores& stores, const QString& currentCategoryKey,
                            const QString& clipKey) {
    DeleteClipResult result;
    const std::string key = toStd(clipKey);
    result.hotkeyRemoved = removeHotkey(stores.HotKeys, key);
    if (currentCategoryKey != kTrashCategoryKey) {
        result.toTrash = true;
        try {
            result.detailsMissing = !SetClipCategory(stores.Details, kTrashCategoryKey, clipKey);
        } catch (const qdb::EQDBError&) {
        }
        return result;
    }
    try {
        result.detailsMissing = !stores.Details.LocateKey(key);
    } catch (const qdb::EQDBError&) {
    }
    removeIfPresent(stores.Details, key);
    removeIfPresent(stores.ClipData, key);
    removeIfPresent(stores.NoteData, key);
    return result;
}

int EmptyTrash(DataStores& stores) {
    qdb::TQDB& details = stores.Details;
    const std::string trash = toStd(kTrashCategoryKey);
    int removed = 0;
    std::string content;
    std::string scratch;
    try {
        if (details.ItemCount() > 0) {
            details.MoveLast();
            for (;;) {
                details.ReadItem(content);
                const bool atStart = details.AtStart();
                if (detailFieldUtf8(content, kDetailCategory, scratch) == trash) {
                    const std::string key = details.CurrentKey();
                    removeIfPresent(stores.ClipData, key);
                    removeIfPresent(stores.NoteData, key);
                    removeIfPresent(stores.HotKeys, key);
                    // The removal makes the preceding record the current one.
                    details.RemoveItem();
                    ++removed;
                    if (atStart || details.ItemCount() == 0)
                        break;
                    continue;
                }
                if (atStart)
                    break;
                details.MovePrior();
            }
        }
    } catch (const qdb::EQDBError&) {
        // The visit ends; what was removed stays removed.
    }
    try {
        details.CompressAll();
    } catch (const qdb::EQDBError&) {
    }
    return removed;
}

bool acceptsClipDrop(const QString& itemKey, const QString& currentCategoryKey) {
    return !itemKey.isEmpty() && itemKey != currentCategoryKey && itemKey != kRootCategoryKey;
}

ListCommandStates listCommandStates(const std::optional<QString>& selectedType,
                                    bool webBrowserAvailable) {
    ListCommandStates s;
    if (!selectedType) {
        s.rowCommands = CommandState::Disabled;
        s.textCommands = CommandState::Disabled;
        s.viewAsHtml = CommandState::Disabled;
        s.changeCase = CommandState::Enabled;
        return s;
    }
    const bool bitmap = clipTypeFromName(*selectedType) == ClipType::Bitmap;
    s.rowCommands = CommandState::Enabled;
    s.textCommands = bitmap ? CommandState::Unchanged : CommandState::Enabled;
    s.viewAsHtml = !webBrowserAvailable ? CommandState::Disabled : s.textCommands;
    s.changeCase = s.textCommands;
    return s;
}

std::optional<QUrl> launchableLink(const QString& cellText) {
    if (!cellText.contains(QStringLiteral("://")) && !cellText.contains(QStringLiteral("mailto:")))
        return std::nullopt;
    const QUrl url(cellText.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("ftp"), QStringLiteral("mailto")};
    if (!schemes.contains(url.scheme().toLower()))
        return std::nullopt;
    if (url.scheme().compare(QStringLiteral("mailto"), Qt::CaseInsensitive) != 0 &&
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace scrapwell
