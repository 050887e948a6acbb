#include "model/textfield.h"
#include "rules/rules.h"
#include "store/qdb.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace scrapwell {

namespace {

constexpr qsizetype kOldRecordSize = static_cast<qsizetype>(RuleLayout::Old);
constexpr qsizetype kListPadding = kRuleSearchList.width - kOldRuleSearchList.width;

void putField(QByteArray& bytes, RuleField field, const QString& text) {
    bytes.replace(field.offset, field.width, fixedWidthField(text, field.width));
}

void putCode(QByteArray& bytes, RuleField field, char code) {
    bytes[field.offset] = code;
}

char codeAt(QByteArrayView bytes, RuleField field) {
    return field.offset < bytes.size() ? bytes[field.offset] : ' ';
}

// The field's bytes without the padding around them, then decoded. Bytes up to 0x20 are the
// same characters in UTF-8 and Windows-1252 and never part of a longer sequence, so trimming
// before decoding gives what trimming after would, without decoding the padding.
QString fieldText(QByteArrayView bytes, RuleField field) {
    if (field.offset >= bytes.size())
        return {};
    qsizetype begin = field.offset;
    qsizetype end = qMin(bytes.size(), field.offset + field.width);
    while (begin < end && uchar(bytes[begin]) <= 0x20)
        ++begin;
    while (end > begin && uchar(bytes[end - 1]) <= 0x20)
        --end;
    return decodeStoredText(bytes.sliced(begin, end - begin));
}

bool holds(QByteArrayView bytes, RuleField field) {
    return bytes.size() >= field.offset + field.width;
}

// The bytes of [offset, offset + width) of the record, spaces where it has none.
QByteArray slicePadded(QByteArrayView bytes, qsizetype offset, qsizetype width) {
    QByteArray out(width, ' ');
    if (offset < bytes.size()) {
        const qsizetype n = qMin(width, bytes.size() - offset);
        out.replace(0, n, bytes.sliced(offset, n).toByteArray());
    }
    return out;
}

// The record in the current layout; nothing when it needs no change.
std::optional<QByteArray> widenRecord(QByteArrayView bytes) {
    if (bytes.size() >= kRuleRecordSize)
        return std::nullopt;
    if (bytes.size() > kOldRecordSize) // a cut current record: keep what it has
        return bytes.toByteArray() + QByteArray(kRuleRecordSize - bytes.size(), ' ');
    QByteArray out = slicePadded(bytes, 0, kRuleSearchList.offset);
    out += slicePadded(bytes, kOldRuleSearchList.offset, kOldRuleSearchList.width);
    out += QByteArray(kListPadding, ' ');
    out += slicePadded(bytes, kOldRuleReplaceList.offset, kOldRuleReplaceList.width);
    out += QByteArray(kListPadding, ' ');
    return out;
}

} // namespace

QByteArray serializeRuleRecord(const RuleRecord& record, RuleLayout layout) {
    QByteArray bytes(static_cast<qsizetype>(layout), ' ');
    putCode(bytes, kRuleField1, record.field1);
    putCode(bytes, kRuleOp1, record.op1);
    putField(bytes, kRuleValue1, record.value1);
    putCode(bytes, kRuleCombine, record.combine);
    putCode(bytes, kRuleField2, record.field2);
    putCode(bytes, kRuleOp2, record.op2);
    putField(bytes, kRuleValue2, record.value2);
    putField(bytes, kRuleTargetCategory, record.targetCategory);
    putCode(bytes, kRulePrompt, record.prompt ? '1' : '0');
    if (layout == RuleLayout::Short)
        return bytes;
    putField(bytes, kRulePasteWindow, record.pasteWindow);
    if (layout == RuleLayout::Old) {
        putField(bytes, kOldRuleSearchList, record.searchList);
        putField(bytes, kOldRuleReplaceList, record.replaceList);
    } else {
        putField(bytes, kRuleSearchList, record.searchList);
        putField(bytes, kRuleReplaceList, record.replaceList);
    }
    return bytes;
}

RuleRecord parseRuleRecord(QByteArrayView bytes) {
    RuleRecord r;
    r.field1 = codeAt(bytes, kRuleField1);
    r.op1 = codeAt(bytes, kRuleOp1);
    r.value1 = fieldText(bytes, kRuleValue1);
    r.combine = codeAt(bytes, kRuleCombine);
    r.field2 = codeAt(bytes, kRuleField2);
    r.op2 = codeAt(bytes, kRuleOp2);
    r.value2 = fieldText(bytes, kRuleValue2);
    r.targetCategory = fieldText(bytes, kRuleTargetCategory);
    r.prompt = codeAt(bytes, kRulePrompt) == '1';
    if (holds(bytes, kRulePasteWindow))
        r.pasteWindow = fieldText(bytes, kRulePasteWindow);
    // A record of the older layout keeps its 50-byte lists until it is widened; reading them as
    // empty would drop its rewrite without a word.
    const bool full = bytes.size() >= kRuleRecordSize;
    const RuleField search = full ? kRuleSearchList : kOldRuleSearchList;
    const RuleField replace = full ? kRuleReplaceList : kOldRuleReplaceList;
    if (holds(bytes, search))
        r.searchList = fieldText(bytes, search);
    if (holds(bytes, replace))
        r.replaceList = fieldText(bytes, replace);
    return r;
}

int UpgradeRuleRecords(qdb::TQDB& rules) {
    if (rules.ItemCount() == 0)
        return 0;
    // Every record is looked at, not just the last: a store may mix layouts (a record restored
    // from an older copy), and a record left narrow would lose its lists at evaluation.
    std::vector<std::string> keys;
    rules.ListKeys(keys);
    int changed = 0;
    for (const std::string& key : keys) {
        if (!rules.LocateKey(key))
            continue;
        std::string content;
        rules.ReadItem(content);
        if (auto wide = widenRecord(QByteArrayView(content.data(), qsizetype(content.size())))) {
            rules.ReplaceItem(std::string_view(wide->constData(), wide->size()));
            ++changed;
        }
    }
    return changed;
}

int UpgradeRuleRecords(const QString& dataDir) {
    const QString path = dataDir + QStringLiteral("/rules.qdb");
    if (!QFileInfo(path).isFile())
        return 0;
    qdb::TQDB rules;
    rules.SetFileName(QFile::encodeName(path).toStdString());
    const int changed = UpgradeRuleRecords(rules);
    // This runs at every start: a file with nothing to widen is left as it is.
    if (changed == 0)
        rules.SetReadOnly(true);
    // Closing writes the file; errors of that step reach the caller instead of the destructor.
    rules.SetFileName(std::string());
    return changed;
}

int RetargetRules(qdb::TQDB& rules, const QString& oldCategoryKey, const QString& newCategoryKey) {
    int changed = 0;
    try {
        if (rules.ItemCount() == 0)
            return 0;
        const QByteArray target = fixedWidthField(newCategoryKey, kRuleTargetCategory.width);
        const QString old = trimStored(oldCategoryKey);
        // The empty target marks rules that drop clips; they never follow a category.
        if (old.isEmpty())
            return 0;
        rules.MoveFirst();
        for (;;) {
            std::string content;
            rules.ReadItem(content);
            QByteArray bytes(content.data(), qsizetype(content.size()));
            if (fieldText(bytes, kRuleTargetCategory) == old) {
                if (bytes.size() < kRulePrompt.offset)
                    bytes += QByteArray(kRulePrompt.offset - bytes.size(), ' ');
                bytes.replace(kRuleTargetCategory.offset, kRuleTargetCategory.width, target);
                rules.ReplaceItem(std::string_view(bytes.constData(), bytes.size()));
                ++changed;
            }
            if (rules.AtEnd())
                break;
            rules.MoveNext();
        }
    } catch (const std::exception&) {
        // The visit ends; what was changed stays changed.
    }
    return changed;
}

} // namespace scrapwell
