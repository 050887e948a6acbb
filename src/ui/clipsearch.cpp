#include "ui/clipsearch.h"

#include "content/showntext.h"
#include "model/detailrecord.h"
#include "model/note.h"
#include "store/qdb.h"
#include "ui/textcase.h"

#include <string>

namespace scrapwell {

namespace {

QByteArrayView viewOf(const std::string& s) {
    return QByteArrayView(s.data(), qsizetype(s.size()));
}

// The search texts hold ASCII letters in upper case already.
bool containsUpper(QStringView haystack, QStringView upperNeedle) {
    if (upperNeedle.isEmpty() || haystack.size() < upperNeedle.size())
        return false;
    return upperCaseText(haystack).contains(upperNeedle);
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
        details.MoveLast();
        for (;;) {
            details.ReadItem(content);
            const DetailRecord record = parseDetailRecord(viewOf(content));
            const std::string key = details.CurrentKey();
            if (inScope(record)) {
                bool found = false;
                switch (query.field) {
                case SearchField::Text:
                    // Only clips stored as "Text"; RTF, file lists and pictures are not read.
                    if (!s.isEmpty() && record.type == textType && clipData.LocateKey(key)) {
                        clipData.ReadItem(data);
                        found = containsUpper(clipShownText(QByteArray::fromRawData(
                                                  data.data(), qsizetype(data.size()))),
                                              s);
                    }
                    break;
                case SearchField::Name:
                    found = containsUpper(record.name, s);
                    break;
                case SearchField::Window:
                    found = containsUpper(record.window, s);
                    break;
                case SearchField::Url:
                    found = containsUpper(record.url, s);
                    break;
                case SearchField::Comments:
                    break;
                }
                ++result.visited;
                if (found)
                    result.rows.emplace_back(clipListRow(QString::fromStdString(key), record));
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
