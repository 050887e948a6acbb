#include "ui/clipsearch.h"

#include "content/rtfreader.h"
#include "content/showntext.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "model/textfield.h"
#include "store/qdb.h"
#include "ui/textcase.h"

#include <optional>
#include <string>
#include <string_view>

namespace scrapwell {

namespace {

QByteArrayView viewOf(const std::string& s) {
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
QString fieldText(const std::string& record, DetailField field) {
    const std::string_view raw = trimmedField(record, field);
    if (isAsciiOrUtf8(raw))
        return trimStored(QString::fromUtf8(raw.data(), qsizetype(raw.size())));
    return readFixedWidthField(viewOf(record), field.offset, field.width);
}

// The list row of a detail record, as the clip list makes it.
PackedClipRow resultRow(const std::string& key, const std::string& record) {
    DetailRecord r;
    r.category = fieldText(record, kDetailCategory);
    r.name = fieldText(record, kDetailName);
    r.size = fieldText(record, kDetailSize);
    r.date = fieldText(record, kDetailDate);
    r.window = fieldText(record, kDetailWindow);
    r.type = fieldText(record, kDetailType);
    r.url = fieldText(record, kDetailUrl);
    return PackedClipRow(clipListRow(QString::fromStdString(key), r));
}

} // namespace

bool searchContains(QStringView haystack, QStringView needle) {
    return containsUpper(haystack, upperCaseText(needle));
}

ClipSearchResult searchClips(qdb::TQDB& details, qdb::TQDB& clipData, qdb::TQDB& noteData,
                             const ClipSearchQuery& query,
                             const std::function<bool(int, std::size_t)>& progress) {
    ClipSearchResult result;
    const QString s = upperCaseText(query.text);
    const bool plainSearch = plainSearchable(s);
    const auto inScope = [&](const DetailRecord& record) {
        return query.allCategories || record.category == query.categoryKey;
    };
    const auto keepGoing = [&] {
        if (progress && !progress(result.visited, result.rows.size())) {
            result.stopped = true;
            return false;
        }
        return true;
    };
    std::string content;
    std::string data;
    try {
        if (query.field == SearchField::Comments) {
            if (noteData.ItemCount() == 0)
                return result;
            noteData.MoveLast();
            for (;;) {
                ++result.visited;
                noteData.ReadItem(content);
                const std::string key = noteData.CurrentKey();
                if (containsUpper(decodeNote(viewOf(content)), s) && details.LocateKey(key)) {
                    details.ReadItem(data);
                    const DetailRecord record = parseDetailRecord(viewOf(data));
                    if (inScope(record))
                        result.rows.emplace_back(clipListRow(QString::fromStdString(key), record));
                }
                if (!keepGoing() || noteData.AtStart())
                    break;
                noteData.MovePrior();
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
        details.MoveLast();
        for (;;) {
            details.ReadItem(content);
            // Most records are out of scope or of another type: their fields are compared as
            // stored bytes, and only a record in question is read whole.
            const std::string_view category = trimmedField(content, kDetailCategory);
            bool scoped = query.allCategories || category == categoryView;
            if (!scoped && !isAsciiOrUtf8(category))
                scoped = parseDetailRecord(viewOf(content)).category == query.categoryKey;
            if (scoped) {
                const std::string key = details.CurrentKey();
                bool found = false;
                switch (query.field) {
                case SearchField::Text:
                    // Only clips stored as "Text"; RTF, file lists and pictures are not read.
                    if (!s.isEmpty() && trimmedField(content, kDetailType) == textTypeView &&
                        clipData.LocateKey(key)) {
                        clipData.ReadItem(data);
                        const QByteArray bytes =
                            QByteArray::fromRawData(data.data(), qsizetype(data.size()));
                        // Plain text differs from the editor's only in line ends and no-break
                        // spaces, which the needle does not hold or the comparison maps.
                        if (plainSearch && !isRtf(bytes))
                            found = containsUpper<true>(decodeStoredPlainText(bytes), s);
                        else
                            found = containsUpper(clipShownText(QByteArray::fromRawData(
                                                      data.data(), qsizetype(data.size()))),
                                                  s);
                    }
                    break;
                case SearchField::Name:
                    found = containsUpper(fieldText(content, kDetailName), s);
                    break;
                case SearchField::Window:
                    found = containsUpper(fieldText(content, kDetailWindow), s);
                    break;
                case SearchField::Url:
                    found = containsUpper(fieldText(content, kDetailUrl), s);
                    break;
                case SearchField::Comments:
                    break;
                }
                ++result.visited;
                if (found)
                    result.rows.push_back(resultRow(key, content));
                if (!keepGoing())
                    break;
            }
            if (details.AtStart())
                break;
            details.MovePrior();
        }
    } catch (const qdb::EQDBError&) {
        // The list keeps what was found.
    }
    return result;
}

} // namespace scrapwell
