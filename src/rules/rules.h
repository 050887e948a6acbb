#pragma once
// Rules: the rule records of the Rules store, the rule order file, and the evaluation of the
// rules for one clip (incoming or stored).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qdb {
class TQDB;
}

namespace scrapwell {

class SettingsBackend;

// ---- Rule record --------------------------------------------------------------------------

struct RuleField {
    qsizetype offset;
    qsizetype width;
};
inline constexpr RuleField kRuleField1{0, 1};
inline constexpr RuleField kRuleOp1{1, 1};
inline constexpr RuleField kRuleValue1{2, 255};
inline constexpr RuleField kRuleCombine{257, 1};
inline constexpr RuleField kRuleField2{258, 1};
inline constexpr RuleField kRuleOp2{259, 1};
inline constexpr RuleField kRuleValue2{260, 255};
inline constexpr RuleField kRuleTargetCategory{515, 50};
inline constexpr RuleField kRulePrompt{565, 1};
inline constexpr RuleField kRulePasteWindow{566, 50};
inline constexpr RuleField kRuleSearchList{616, 500};
inline constexpr RuleField kRuleReplaceList{1116, 500};
// The lists of the older 716-byte layout.
inline constexpr RuleField kOldRuleSearchList{616, 50};
inline constexpr RuleField kOldRuleReplaceList{666, 50};

// Record sizes of the three layouts: current, older (50-byte lists), oldest (no paste window
// and no lists).
enum class RuleLayout : qsizetype { Short = 566, Old = 716, Full = 1616 };
inline constexpr qsizetype kRuleRecordSize = 1616;

// Field codes: the property a condition tests.
enum RuleFieldCode : char {
    kFieldText = '0',
    kFieldWindow = '1',
    kFieldUrl = '2',
    kFieldName = '3',
    kFieldIsText = '4',
    kFieldIsRtf = '5',
    kFieldIsImage = '6',
    kFieldIsDropFile = '7',
};
// Operation codes of a text condition.
enum RuleOpCode : char {
    kOpContains = '0',
    kOpNotContains = '1',
    kOpEquals = '2',
    kOpNotEquals = '3',
};
// Combine codes.
enum RuleCombineCode : char { kCombineSingle = '0', kCombineAnd = '1', kCombineOr = '2' };
// Stored for a choice left unset.
inline constexpr char kRuleUnset = '-';

struct RuleRecord {
    char field1 = kFieldText;
    char op1 = kRuleUnset;
    QString value1;
    char combine = kCombineSingle;
    char field2 = kRuleUnset;
    char op2 = kRuleUnset;
    QString value2;
    QString targetCategory; // category key; empty: ignore the clip
    bool prompt = false;
    QString pasteWindow;
    QString searchList;  // strings each followed by CR (the last CR may be missing)
    QString replaceList; // in the same order
    friend bool operator==(const RuleRecord&, const RuleRecord&) = default;
};

// The record in the given layout: text fields as UTF-8 cut at a character boundary to their
// width and padded with spaces. Layouts without a field leave it out.
QByteArray serializeRuleRecord(const RuleRecord& record, RuleLayout layout = RuleLayout::Full);
// Reads the record as far as it goes: 1616 bytes or more have the 500-byte lists, 716 to 1615
// bytes the 50-byte lists of the older layout, fewer have none; a paste window needs the 50
// bytes after Prompt. Text fields are trimmed; bytes that are not UTF-8 read as Windows-1252.
RuleRecord parseRuleRecord(QByteArrayView bytes);

// ---- Rule order file ----------------------------------------------------------------------

// dataDir + "/ruleseq.dat".
QString ruleOrderPath(const QString& dataDir);
// Rule names in evaluation order. A missing, unreadable or damaged file gives what could be
// read, possibly nothing; empty lines and lines with NUL bytes are skipped. Never throws.
QStringList readRuleOrder(const QString& dataDir);
// Replaces the file atomically (owner read/write only), one name per line ended by CR LF.
// False, with the old file left as it was, when a name is empty or holds CR, LF or NUL, or when
// the file cannot be written.
bool writeRuleOrder(const QString& dataDir, const QStringList& names);

// ---- Maintenance of the records -----------------------------------------------------------

// Widens every record shorter than 1616 bytes: a record of up to 716 bytes is read in the older
// layout (missing bytes as spaces) and rewritten with its 50-byte lists followed by 450 spaces
// each; a longer one is padded with spaces. Returns the number of records rewritten. Store
// errors are passed on.
int UpgradeRuleRecords(qdb::TQDB& rules);
// The same on "rules.qdb" of the data directory, through a store of its own that writes the
// file when done. Nothing happens (0) when the file does not exist.
int UpgradeRuleRecords(const QString& dataDir);

// Points every rule whose target category (trimmed) is oldCategoryKey to newCategoryKey; all
// other bytes of those records stay as they are. An empty old key, the mark of the rules that
// ignore clips, changes nothing. Returns the number of records changed. Store errors end the
// visit and are swallowed.
int RetargetRules(qdb::TQDB& rules, const QString& oldCategoryKey, const QString& newCategoryKey);

// ---- Evaluation ---------------------------------------------------------------------------

inline const QString kRulesOnCaption = QStringLiteral("&Rules Enabled");
inline const QString kRulesOnHint = QStringLiteral("Enable/Disable rules");
inline const QString kProcessRulesCaption = QStringLiteral("Filte&r Selected Clips");
inline const QString kProcessRulesHint = QStringLiteral("Process Category Transfer Filters");

// The rules switch (mnuRulesOn): on at start-up, not stored.
class RulesSwitch {
public:
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    // mnuRulesOnClick; returns the new state.
    bool toggle() { return enabled_ = !enabled_; }

private:
    bool enabled_ = true;
};

// What the evaluation reads.
struct RuleContext {
    qdb::TQDB* rules = nullptr;               // no store: no rule applies
    qdb::TQDB* categories = nullptr;          // no store: no target category exists
    QString dataDir;                          // folder of "ruleseq.dat"
    SettingsBackend* settings = nullptr;      // "DefCat"; nullptr: settingsBackend()
    const RulesSwitch* rulesSwitch = nullptr; // nullptr: rules on
};

struct RuleOutcome {
    QString category; // category key; "DefCat" when no rule decided
    bool ignore = false;
    bool prompt = false;
    QString pasteWindow;
    QString searchList;  // strings each ended by CR, or empty
    QString replaceList; // strings each ended by CR, or empty
    friend bool operator==(const RuleOutcome&, const RuleOutcome&) = default;
};

// The outcome of the rules for one clip: the first rule in "ruleseq.dat" order that matches and
// whose target category exists (or that ignores the clip) decides. typeCode is ClipTypeCode
// (4 Text, 5 RTF, 6 Bitmap, 7 Drop Files). Store errors while reading the rules are passed on.
RuleOutcome ApplyRules(const RuleContext& context, const QString& name, const QString& window,
                       int typeCode, const QString& text, const QString& url);

// An invalid search expression, or a search that ran into the engine's limits. what() is the
// engine's own text.
class RuleExpressionError : public std::runtime_error {
public:
    enum class Kind { InvalidPattern, LimitExceeded, MatchFailed };
    RuleExpressionError(Kind kind, const QString& message, const QString& pattern,
                        qsizetype offset = -1);
    Kind kind() const { return kind_; }
    const QString& pattern() const { return pattern_; }
    qsizetype offset() const { return offset_; } // in the pattern's UTF-8 bytes; -1 none
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
    QString pattern_;
    qsizetype offset_;
};

// Rewrites text with each search string (a regular expression: case-sensitive, "." matches
// line breaks, "^" and "$" only at the ends of the text) replaced by its replacement taken
// literally, pair by pair on the result of the previous pair. Lists are split at CR; text after
// the last CR is dropped; a missing replacement is empty; an empty search string does nothing.
// Throws RuleExpressionError; the text is then not to be stored.
QString ReplaceByList(const QString& text, const QString& searchList, const QString& replaceList);

// The error of the first search string of the list (split as ReplaceByList splits it) that does
// not compile with the options ReplaceByList uses; nothing when every one does.
std::optional<RuleExpressionError> CheckSearchList(const QString& searchList);

// ---- Processing stored clips --------------------------------------------------------------

struct FilteredClip {
    QString clipKey;
    QString category; // where it went
};

// Called after a clip moved, so the list removes its row and processes pending events.
using FilterMovedHandler = std::function<void(const FilteredClip& moved)>;

// "Filte&r Selected Clips": evaluates each selected clip (keys in list order) from its detail
// record and its stored data (empty for bitmaps), and moves those whose outcome names a
// category other than currentCategoryKey and defaultCategoryKey by rewriting the Category field
// of the detail record. Ignore, prompt, paste and lists have no effect. Clips without a detail
// record are skipped. Returns the moves in order. Store errors are passed on.
std::vector<FilteredClip>
FilterSelectedClips(const RuleContext& context, qdb::TQDB& details, qdb::TQDB& clipData,
                    const QStringList& selectedClipKeys, const QString& currentCategoryKey,
                    const QString& defaultCategoryKey, const FilterMovedHandler& onMoved = {});

// Status panel 2 after a move: the category name of the key (without its first 12
// characters) + " - " + rows left + " items     ".
QString filterStatusText(const QString& currentCategoryKey, int rowsLeft);

} // namespace scrapwell
