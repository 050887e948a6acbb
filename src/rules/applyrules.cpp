/*
 * Decides where a captured clip goes by running stored rules against its text, window, URL, name
 * and type code, and re-files already stored clips by the same decision. ApplyRules walks the rule
 * names in the order read from the data directory and tests each record's one or two conditions on
 * ASCII-folded strings. It returns either the first matching rule whose target category still
 * exists or an ignore outcome for a rule with no target; when no rule decides, the DefCat setting
 * gives the category. FilterSelectedClips reads each selected clip's detail record and stored
 * text, calls ApplyRules, and rewrites only the Category field when the result names a category
 * other than the current or default one.
 */
#include "model/categories.h"
#include "model/detailrecord.h"
#include "model/textfield.h"
#include "rules/rules.h"
#include "settings/settingsbackend.h"
#include "store/qdb.h"

namespace scrapwell {

namespace {

// Only A-Z and a-z compare without case; every other character compares exactly.
QString foldAscii(const QString& text) {
    // Both the clip facts and the rule value are folded, so 'Report' matches 'rEPORT', while 'É'
    // and 'é' stay different.
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + (u'a' - u'A')));
    }
    return out;
}

// The tested strings of one clip, folded once for all rules.
struct ClipFacts {
    QString text, window, url, name;
    int typeCode;
};

// Unknown field or operator codes return false, so a rule never matches through them. The type
// fields ignore op and value and compare typeCode alone.
bool testCondition(const ClipFacts& clip, char field, char op, const QString& value) {
    const QString* s = nullptr;
    switch (field) {
    case kFieldText:
        s = &clip.text;
        break;
    case kFieldWindow:
        s = &clip.window;
        break;
    case kFieldUrl:
        s = &clip.url;
        break;
    case kFieldName:
        s = &clip.name;
        break;
    case kFieldIsText:
        return clip.typeCode == 4;
    case kFieldIsRtf:
        return clip.typeCode == 5;
    case kFieldIsImage:
        return clip.typeCode == 6;
    case kFieldIsDropFile:
        return clip.typeCode == 7;
    default:
        return false;
    }
    // An empty value never satisfies Contains and always satisfies NotContains, although every
    // string contains the empty one; Equals with an empty value holds only for an empty field.
    const QString v = foldAscii(trimStored(value));
    switch (op) {
    case kOpContains:
        return !v.isEmpty() && s->contains(v);
    case kOpNotContains:
        return v.isEmpty() || !s->contains(v);
    case kOpEquals:
        return *s == v;
    case kOpNotEquals:
        return *s != v;
    default:
        return false;
    }
}

// Both conditions are evaluated even for a single-condition rule; an unknown combine code makes
// the rule never match.
bool matches(const ClipFacts& clip, const RuleRecord& rule) {
    const bool c1 = testCondition(clip, rule.field1, rule.op1, rule.value1);
    const bool c2 = testCondition(clip, rule.field2, rule.op2, rule.value2);
    switch (rule.combine) {
    case kCombineSingle:
        return c1;
    case kCombineAnd:
        return c1 && c2;
    case kCombineOr:
        return c1 || c2;
    default:
        return false;
    }
}

std::string storeKey(const QString& text) {
    return text.toUtf8().toStdString();
}

// A category record is keyed by its purge code followed by the category key, so the code is looked
// up first; a null or empty store counts as the category being gone.
bool categoryStillExists(qdb::TQDB* categories, const QString& categoryKey) {
    if (!categories || categories->ItemCount() == 0)
        return false;
    return categories->LocateKey(storeKey(PurgeCodeOf(*categories, categoryKey) + categoryKey));
}

// A non-empty list gets one closing CR, the form storedList in the rule editor also produces; an
// empty list stays empty.
QString withClosingCr(const QString& list) {
    return list.isEmpty() ? list : list + QChar('\r');
}

// The stored data as text lines joined with CR LF.
QString storedText(qdb::TQDB& clipData, const std::string& key) {
    if (!clipData.LocateKey(key))
        return {};
    std::string content;
    clipData.ReadItem(content);
    QString text = decodeStoredText(QByteArrayView(content.data(), qsizetype(content.size())));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    if (text.endsWith(QChar('\n')))
        text.chop(1);
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

RuleOutcome ApplyRules(const RuleContext& context, const QString& name, const QString& window,
                       int typeCode, const QString& text, const QString& url) {
    RuleOutcome outcome;
    // A null switch counts as enabled; with rules switched off or an empty store, the default
    // category decides.
    const bool enabled = !context.rulesSwitch || context.rulesSwitch->enabled();
    if (enabled && context.rules && context.rules->ItemCount() > 0) {
        const ClipFacts clip{foldAscii(text), foldAscii(window), foldAscii(url), foldAscii(name),
                             typeCode};
        // The first rule in this order that matches and decides wins; names in the order file that
        // have no record are skipped.
        for (const QString& ruleName : readRuleOrder(context.dataDir)) {
            if (!context.rules->LocateKey(storeKey(ruleName)))
                continue;
            std::string content;
            context.rules->ReadItem(content);
            const QByteArrayView bytes(content.data(), qsizetype(content.size()));
            // The conditions, target and prompt lie in the oldest layout's bytes; the paste
            // window and the lists are decoded only for the rule that decides.
            RuleRecord rule = parseRuleRecord(
                bytes.first(qMin(bytes.size(), static_cast<qsizetype>(RuleLayout::Short))));
            if (!matches(clip, rule))
                continue;
            // An empty target marks an ignore rule, and outcome.category then stays empty.
            if (rule.targetCategory.isEmpty()) {
                outcome.ignore = true;
            } else if (categoryStillExists(context.categories, rule.targetCategory)) {
                outcome.category = rule.targetCategory;
            } else {
                continue; // its category was deleted: as if it had not matched
            }
            // The record is parsed again from all its bytes, since the short parse lacks the paste
            // window and the lists.
            rule = parseRuleRecord(bytes);
            outcome.prompt = rule.prompt;
            outcome.pasteWindow = rule.pasteWindow;
            outcome.searchList = withClosingCr(rule.searchList);
            outcome.replaceList = withClosingCr(rule.replaceList);
            return outcome;
        }
    }
    // Reached only when no rule decides, so outcome.ignore is false here.
    SettingsBackend& settings = context.settings ? *context.settings : settingsBackend();
    outcome.category = settings.readString(QStringLiteral("DefCat"));
    return outcome;
}

std::vector<FilteredClip>
FilterSelectedClips(const RuleContext& context, qdb::TQDB& details, qdb::TQDB& clipData,
                    const QStringList& selectedClipKeys, const QString& currentCategoryKey,
                    const QString& defaultCategoryKey, const FilterMovedHandler& onMoved) {
    std::vector<FilteredClip> moves;
    for (const QString& clipKey : selectedClipKeys) {
        const std::string key = storeKey(clipKey);
        if (!details.LocateKey(key))
            continue;
        std::string content;
        details.ReadItem(content);
        const DetailRecord record =
            parseDetailRecord(QByteArrayView(content.data(), qsizetype(content.size())));
        const std::optional<ClipType> type = clipTypeFromName(record.type);
        const int typeCode = type ? ClipTypeCode(*type) : 0;
        // Bitmap clips are tested with empty text. An unknown type gives typeCode 0, which no type
        // field matches.
        const QString text = type == ClipType::Bitmap ? QString() : storedText(clipData, key);
        const RuleOutcome outcome =
            ApplyRules(context, record.name, record.window, typeCode, text, record.url);
        // Clips the rules would leave in place or send to the default category are not moved; an
        // ignore outcome has no category and is skipped as well.
        if (outcome.category.isEmpty() || outcome.category == currentCategoryKey ||
            outcome.category == defaultCategoryKey)
            continue;
        // Only the Category field changes; the other bytes stay exactly as stored.
        if (!details.LocateKey(key))
            continue;
        // ReplaceItem acts on the located item, which is why the record is located again just
        // before it. A record shorter than the field's width is padded with spaces first.
        QByteArray bytes(content.data(), qsizetype(content.size()));
        if (bytes.size() < kDetailCategory.width)
            bytes += QByteArray(kDetailCategory.width - bytes.size(), ' ');
        bytes.replace(kDetailCategory.offset, kDetailCategory.width,
                      fixedWidthField(outcome.category, kDetailCategory.width));
        details.ReplaceItem(std::string_view(bytes.constData(), bytes.size()));
        // moves lists each rewritten clip once, in the order of selectedClipKeys, and onMoved sees
        // each entry as soon as it is added.
        moves.push_back({clipKey, outcome.category});
        if (onMoved)
            onMoved(moves.back());
    }
    return moves;
}

// Shows the key without its first 2 * kIdLength characters, then the row count: 12 rows gives "...
// - 12 items" followed by five spaces.
QString filterStatusText(const QString& currentCategoryKey, int rowsLeft) {
    return currentCategoryKey.mid(2 * kIdLength) + QStringLiteral(" - ") +
           QString::number(rowsLeft) + QStringLiteral(" items     ");
}

} // namespace scrapwell
