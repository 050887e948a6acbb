#include "search/clipsearch.h"

#include "content/rtfreader.h"
#include "content/showntext.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "model/textfield.h"
#include "search/textcase.h"
#include "store/qdb.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace scrapwell {

namespace {

QByteArrayView viewOf(std::string_view s) {
    return QByteArrayView(s.data(), qsizetype(s.size()));
}

// A haystack character as the search compares it: ASCII letters in upper case; in stored plain
// text (asShown), a no-break space as the space the editor shows for it.
template <bool asShown> char16_t upperAscii(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 32);
    if constexpr (asShown)
        return c == 0x00A0 ? u' ' : c;
    return c;
}

// Whether a needle can be looked for in stored plain text as decoded, without the line-end
// changes of the editor's text: it holds none of the characters those changes touch.
bool plainSearchable(QStringView needle) {
    for (const QChar ch : needle) {
        const char16_t c = ch.unicode();
        if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1)
            return false;
    }
    return true;
}

// The needle holds ASCII letters in upper case already; the haystack is compared as if it did,
// without making an upper-case copy of every clip.
template <bool asShown = false> bool containsUpper(QStringView haystack, QStringView upperNeedle) {
    const qsizetype n = upperNeedle.size();
    if (n == 0 || haystack.size() < n)
        return false;
    const char16_t first = upperNeedle[0].unicode();
    const qsizetype last = haystack.size() - n;
    for (qsizetype i = 0; i <= last; ++i) {
        if (upperAscii<asShown>(haystack[i].unicode()) != first)
            continue;
        qsizetype j = 1;
        while (j < n && upperAscii<asShown>(haystack[i + j].unicode()) == upperNeedle[j].unicode())
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

// The needle in upper-case ASCII bytes, when it is ASCII: text whose shown characters are
// all ASCII, and stored plain text, can then be searched as bytes.
std::optional<std::string> asciiNeedle(QStringView upperNeedle) {
    std::string out;
    out.reserve(std::size_t(upperNeedle.size()));
    for (const QChar ch : upperNeedle) {
        if (ch.unicode() >= 0x80)
            return std::nullopt;
        out += char(ch.unicode());
    }
    return out;
}

// containsUpper over bytes, giving where the first match starts (npos when there is none):
// ASCII letters compared in upper case; any other byte only equals itself (the needle is
// ASCII, so bytes of other characters never match it).
std::size_t findUpperBytes(std::string_view haystack, std::string_view upperNeedle) {
    const std::size_t n = upperNeedle.size();
    if (n == 0 || haystack.size() < n)
        return std::string_view::npos;
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    const char* at = haystack.data();
    const char* const lastStart = at + (haystack.size() - n);
    const auto matchesAt = [&](const char* start) {
        for (std::size_t j = 0; j < n; ++j)
            if (up(start[j]) != upperNeedle[j])
                return false;
        return true;
    };
#if defined(__SSE2__)
    // Sixteen starts at a time where the needle's first and last bytes both match: the two
    // cases of a letter differ in bit 0x20 alone, so with it set both compare as one.
    const auto caseBit = [](char c) { return char(c >= 'A' && c <= 'Z' ? 0x20 : 0); };
    const char first = upperNeedle[0], last = upperNeedle[n - 1];
    const __m128i firstBit = _mm_set1_epi8(caseBit(first)), lastBit = _mm_set1_epi8(caseBit(last));
    const __m128i firstByte = _mm_set1_epi8(char(first | caseBit(first)));
    const __m128i lastByte = _mm_set1_epi8(char(last | caseBit(last)));
    for (; lastStart - at >= 16; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstBit), firstByte),
                                            _mm_cmpeq_epi8(_mm_or_si128(b, lastBit), lastByte))));
        for (; mask != 0; mask &= mask - 1)
            if (matchesAt(at + __builtin_ctz(mask)))
                return std::size_t(at + __builtin_ctz(mask) - haystack.data());
    }
#endif
    for (; at <= lastStart; ++at)
        if (matchesAt(at))
            return std::size_t(at - haystack.data());
    return std::string_view::npos;
}

bool containsUpperBytes(std::string_view haystack, std::string_view upperNeedle) {
    return findUpperBytes(haystack, upperNeedle) != std::string_view::npos;
}

// Visits every record of a store from the last to the first, moving from each to the one
// before. progress runs events between the visits, where a capture adds the newest record and
// makes it current: a store found elsewhere than the walk left it goes back by key, and when
// the record visited last is gone meanwhile, the walk goes on from the one before it.
class BackwardWalk {
public:
    explicit BackwardWalk(qdb::TQDB& store) : store_(store) {}

    // The next record made current; false after the first one.
    bool next() {
        if (!started_) {
            started_ = true;
            if (store_.ItemCount() == 0)
                return false;
            store_.MoveLast();
            current_.assign(store_.CurrentKey());
            return true;
        }
        if (store_.CurrentKey() != current_ && !store_.LocateKey(current_))
            return locateKeyBefore();
        if (store_.AtStart())
            return false;
        store_.MovePrior();
        current_.assign(store_.CurrentKey());
        return true;
    }

private:
    bool locateKeyBefore() {
        std::vector<std::string> keys;
        store_.ListKeys(keys);
        const auto after = std::lower_bound(
            keys.begin(), keys.end(), current_, [this](const std::string& a, const std::string& b) {
                return qdb::compareKeys(a, b, store_.CaseSensitive()) < 0;
            });
        if (after == keys.begin() || !store_.LocateKey(*std::prev(after)))
            return false;
        current_.assign(store_.CurrentKey());
        return true;
    }

    qdb::TQDB& store_;
    std::string current_;
    bool started_ = false;
};

// Makes current the content of each detail record in turn, walking the contents backwards
// beside the records: both stores hold their keys in the same order, so each step is a move or
// two where finding the key anew is a binary search. Keys out of that order (or stores that
// order them differently) are found by key.
class ContentWalk {
public:
    ContentWalk(qdb::TQDB& contents, const qdb::TQDB& details)
        : store_(contents), byKey_(contents.CaseSensitive() || details.CaseSensitive()) {}

    bool locate(const std::string& key) {
        if (!byKey_ && started_ && qdb::compareKeys(key, previous_) >= 0)
            byKey_ = true;
        // Moved by someone else while events ran: back to where the walk was.
        if (!byKey_ && started_ && store_.CurrentKey() != current_ && !store_.LocateKey(current_))
            byKey_ = true;
        if (byKey_)
            return store_.LocateKey(key);
        if (!started_) {
            if (store_.ItemCount() == 0)
                return false;
            store_.MoveLast();
            started_ = true;
        }
        previous_.assign(key);
        // Every content after the current one has a key after this one.
        for (;;) {
            const std::string& current = store_.CurrentKey();
            const int order = current == key ? 0 : qdb::compareKeys(current, key);
            if (order == 0 || order < 0 || store_.AtStart()) {
                current_.assign(current);
                return order == 0;
            }
            store_.MovePrior();
        }
    }

private:
    qdb::TQDB& store_;
    bool byKey_;
    bool started_ = false;
    std::string previous_;
    // The store's current key as the walk left it.
    std::string current_;
};

// Contents up to the store's read-ahead block are read with their neighbours, at little more
// than the cost of their record.
constexpr std::int32_t kReadInPassing = 65536;
constexpr std::int32_t kStoredCompressed = 2; // TQDBEntry::Flags

std::string_view trimmedField(std::string_view record, DetailField field) {
    if (record.size() <= std::size_t(field.offset))
        return {};
    std::string_view v = record.substr(std::size_t(field.offset), std::size_t(field.width));
    while (!v.empty() && (v.front() == ' ' || v.front() == '\0'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0'))
        v.remove_suffix(1);
    return v;
}

bool isAsciiOrUtf8(std::string_view v) {
    return QByteArrayView(v.data(), qsizetype(v.size())).isValidUtf8();
}

// One field as the record's reader gives it, without reading the others; UTF-8 fields (all
// that this system writes) skip the byte-wise decoding of older files.
QString fieldText(std::string_view record, DetailField field) {
    const std::string_view raw = trimmedField(record, field);
    if (isAsciiOrUtf8(raw))
        return trimStored(QString::fromUtf8(raw.data(), qsizetype(raw.size())));
    return readFixedWidthField(viewOf(record), field.offset, field.width);
}

} // namespace

bool searchContains(QStringView haystack, QStringView needle) {
    return containsUpper(haystack, upperCaseText(needle));
}

ClipSearchResult searchClips(qdb::TQDB& details, qdb::TQDB& clipData, qdb::TQDB& noteData,
                             const ClipSearchQuery& query, const FoundClip& onFound,
                             const std::function<bool(int, std::size_t)>& progress) {
    ClipSearchResult result;
    const QString s = upperCaseText(query.text);
    const bool plainSearch = plainSearchable(s);
    const auto inScope = [&](const DetailRecord& record) {
        return query.allCategories || record.category == query.categoryKey;
    };
    const auto keepGoing = [&] {
        if (progress && !progress(result.visited, result.found)) {
            result.stopped = true;
            return false;
        }
        return true;
    };
    std::string content;
    std::string data;
    try {
        if (query.field == SearchField::Comments) {
            BackwardWalk notes(noteData);
            while (notes.next()) {
                ++result.visited;
                noteData.ReadItem(content);
                const std::string key = noteData.CurrentKey();
                if (containsUpper(decodeNote(viewOf(content)), s) && details.LocateKey(key)) {
                    details.ReadItem(data);
                    const DetailRecord record = parseDetailRecord(viewOf(data));
                    if (inScope(record)) {
                        onFound(key, data);
                        ++result.found;
                    }
                }
                if (!keepGoing())
                    break;
            }
            return result;
        }
        if (details.ItemCount() == 0)
            return result;
        const QString textType = clipTypeName(ClipType::Text);
        const QByteArray textTypeBytes = textType.toUtf8();
        const QByteArray categoryBytes = query.categoryKey.toUtf8();
        const std::string_view textTypeView(textTypeBytes.constData(),
                                            std::size_t(textTypeBytes.size()));
        const std::string_view categoryView(categoryBytes.constData(),
                                            std::size_t(categoryBytes.size()));
        const std::optional<std::string> bytesNeedle = asciiNeedle(s);
        std::string shown;
        // The RTF text is looked at as it is read, and read no further once the needle shows:
        // from each part not looked at yet, with the needle's length less one before it.
        bool shownFound = false;
        std::size_t shownChecked = 0;
        const auto shownHolds = [&](std::string_view text, std::size_t from) {
            const std::size_t overlap = bytesNeedle->size() - 1;
            shownFound = containsUpperBytes(text.substr(from > overlap ? from - overlap : 0),
                                            *bytesNeedle);
            shownChecked = text.size();
            return shownFound;
        };
        const AsciiTextCheck checkShown =
            bytesNeedle && !bytesNeedle->empty() ? AsciiTextCheck(shownHolds) : AsciiTextCheck();
        const auto textMatches = [&](std::string_view stored) {
            const QByteArray bytes =
                QByteArray::fromRawData(stored.data(), qsizetype(stored.size()));
            if (isRtf(bytes)) {
                if (bytesNeedle) {
                    shown.clear();
                    shownFound = false;
                    shownChecked = 0;
                    if (readAsciiRtfText(bytes, shown, checkShown))
                        return shownFound || shownHolds(shown, shownChecked);
                } else if (shown.clear(); readAsciiRtfText(bytes, shown)) {
                    return false; // all of its text is ASCII, the needle is not
                }
                return containsUpper(clipShownText(bytes), s);
            }
            if (plainSearch && bytesNeedle) {
                // The shown text is the stored text up to a NUL, decoded as UTF-8 or else
                // Windows-1252: ASCII bytes are the same characters either way, and the others
                // never match an ASCII needle, except a no-break space shown as a space. The
                // first match as bytes counts when no NUL comes before its end; without one,
                // only a no-break space can make a match, in the decoded text.
                const std::size_t at = findUpperBytes(stored, *bytesNeedle);
                if (at != std::string_view::npos &&
                    stored.substr(0, at + bytesNeedle->size()).find('\0') ==
                        std::string_view::npos)
                    return true;
                const std::string_view text = stored.substr(0, stored.find('\0'));
                if (text.find('\xA0') == std::string_view::npos)
                    return false;
            }
            // Plain text differs from the editor's only in line ends and no-break spaces,
            // which the needle does not hold or the comparison maps.
            if (plainSearch)
                return containsUpper<true>(decodeStoredPlainText(bytes), s);
            return containsUpper(clipShownText(bytes), s);
        };
        ContentWalk walk(clipData, details);
        BackwardWalk records(details);
        // In all categories, a clip's record is read only once its content matched, to see it
        // is stored as "Text", unless the content is too large to read in passing (pictures
        // are) or stored compressed: most records of a search are then never read.
        const bool contentFirst =
            query.allCategories && query.field == SearchField::Text && !s.isEmpty();
        const auto isText = [&] {
            return trimmedField(details.ScanView(), kDetailType) == textTypeView;
        };
        while (records.next()) {
            if (contentFirst) {
                const std::string& key = details.CurrentKey();
                bool found = false;
                if (walk.locate(key)) {
                    const qdb::TQDBEntry e = clipData.CurrentEntry();
                    if (e.Size <= kReadInPassing && (e.Flags & kStoredCompressed) == 0)
                        found = textMatches(clipData.ScanView()) && isText();
                    else
                        found = isText() && textMatches(clipData.ScanView());
                }
                ++result.visited;
                if (found) {
                    onFound(key, details.ScanView());
                    ++result.found;
                }
                if (!keepGoing())
                    break;
                continue;
            }
            // In place: valid until the next call on the detail store.
            const std::string_view record = details.ScanView();
            // Most records are out of scope or of another type: their fields are compared as
            // stored bytes, and only a record in question is read whole.
            const std::string_view category = trimmedField(record, kDetailCategory);
            bool scoped = query.allCategories || category == categoryView;
            if (!scoped && !isAsciiOrUtf8(category))
                scoped = parseDetailRecord(viewOf(record)).category == query.categoryKey;
            if (scoped) {
                const std::string& key = details.CurrentKey();
                bool found = false;
                switch (query.field) {
                case SearchField::Text:
                    // Only clips stored as "Text"; RTF, file lists and pictures are not read.
                    if (!s.isEmpty() && trimmedField(record, kDetailType) == textTypeView &&
                        walk.locate(key))
                        found = textMatches(clipData.ScanView());
                    break;
                case SearchField::Name:
                    found = containsUpper(fieldText(record, kDetailName), s);
                    break;
                case SearchField::Window:
                    found = containsUpper(fieldText(record, kDetailWindow), s);
                    break;
                case SearchField::Url:
                    found = containsUpper(fieldText(record, kDetailUrl), s);
                    break;
                case SearchField::Comments:
                    break;
                }
                ++result.visited;
                if (found) {
                    onFound(key, record);
                    ++result.found;
                }
                if (!keepGoing())
                    break;
            }
        }
    } catch (const qdb::EQDBError&) {
        // The list keeps what was found.
    }
    return result;
}

} // namespace scrapwell
