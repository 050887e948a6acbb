#include "rules/rules.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <chrono>
#include <memory>
#include <optional>
#include <pcre2.h>

namespace scrapwell {

namespace {

// A user's expression is untrusted: these bound the work of one match attempt (interpreter
// backtracking steps, nesting depth, and backtracking memory in KiB), so a catastrophic pattern
// ends with an error instead of hanging the capture.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

// "." matches line breaks; "$" only at the very end; no "\C", which could split a character.
// The offset limit lets a search cover a few start positions at a time (see kStartsPerSearch).
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY |
                                     PCRE2_NEVER_BACKSLASH_C | PCRE2_USE_OFFSET_LIMIT;

// The match limit counts afresh at every start position, so a pattern that stays just under it
// everywhere still runs for seconds over a long clip. The whole rewrite of one text, every
// pair and every start position, gets this much time; past it the rewrite fails as a runaway
// expression does.
constexpr std::chrono::milliseconds kRewriteBudget{1000};
// Start positions tried by one engine call: the budget is looked at between calls, so this
// bounds how far a call can run past it (each position within the match limit, about 2 ms
// compiled). More calls cost little once the text is checked only once.
constexpr int kStartsPerSearch = 128;

struct CodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct JitStackFree {
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};

// Stack of the compiled matcher: deep enough for nested groups over long texts, bounded like
// the heap of the interpreter.
constexpr PCRE2_SIZE kJitStackStart = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 16 * 1024 * 1024;

QString engineMessage(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (n < 0)
        return QStringLiteral("regular expression error %1").arg(code);
    return QString::fromUtf8(reinterpret_cast<const char*>(buffer), n);
}

using CompiledPattern = std::unique_ptr<pcre2_code, CodeFree>;

// The pattern compiled as every rewrite compiles it; null with the engine's error.
CompiledPattern compilePattern(const QString& pattern, std::optional<RuleExpressionError>& error) {
    const QByteArray source = pattern.toUtf8();
    int code = 0;
    PCRE2_SIZE offset = 0;
    CompiledPattern compiled(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.constData()),
                                           source.size(), kCompileOptions, &code, &offset,
                                           nullptr));
    if (!compiled)
        error = RuleExpressionError(RuleExpressionError::Kind::InvalidPattern, engineMessage(code),
                                    pattern, qsizetype(offset));
    return compiled;
}

// The strings ended by CR; characters after the last CR are dropped.
QStringList splitList(const QString& list) {
    QStringList items = list.split(QChar('\r'));
    items.removeLast();
    return items;
}

class Matcher {
public:
    Matcher()
        : context_(pcre2_match_context_create(nullptr)),
          deadline_(std::chrono::steady_clock::now() + kRewriteBudget) {
        if (!context_)
            throw std::bad_alloc();
        pcre2_set_match_limit(context_.get(), kMatchLimit);
        pcre2_set_depth_limit(context_.get(), kDepthLimit);
        pcre2_set_heap_limit(context_.get(), kHeapLimitKiB);
        jitStack_.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
        if (jitStack_)
            pcre2_jit_stack_assign(context_.get(), nullptr, jitStack_.get());
    }

    // Every non-overlapping match of pattern in subject, left to right, replaced by the
    // replacement as it stands.
    QByteArray replaceAll(const QString& pattern, const QByteArray& subject,
                          const QByteArray& replacement) {
        std::optional<RuleExpressionError> error;
        const CompiledPattern code = compilePattern(pattern, error);
        if (!code)
            throw *error;
        // Compiled to machine code where the platform allows, the same search runs many times
        // faster; where it cannot be, the interpreter runs it with the same results and limits.
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
        std::unique_ptr<pcre2_match_data, MatchDataFree> match(
            pcre2_match_data_create_from_pattern(code.get(), nullptr));
        if (!match)
            throw std::bad_alloc();

        const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.constData());
        const PCRE2_SIZE length = subject.size();
        QByteArray out;
        PCRE2_SIZE copied = 0; // subject bytes up to here are in out
        PCRE2_SIZE start = 0;
        uint32_t options = 0;
        bool checked = false;
        for (;;) {
            if (std::chrono::steady_clock::now() > deadline_)
                throw RuleExpressionError(RuleExpressionError::Kind::LimitExceeded,
                                          engineMessage(PCRE2_ERROR_MATCHLIMIT), pattern);
            // This call tries the start positions before searchEnd only (all that are left
            // when it is the end of the text).
            PCRE2_SIZE searchEnd = start;
            for (int i = 0; i < kStartsPerSearch && searchEnd < length; ++i)
                searchEnd = nextCharacter(subject, searchEnd);
            pcre2_set_offset_limit(context_.get(), searchEnd >= length ? length : searchEnd - 1);
            // The first call checks that the subject is valid UTF-8; checking it again on every
            // call would cost the whole text each time.
            const int rc = pcre2_match(code.get(), text, length, start,
                                       options | (checked ? PCRE2_NO_UTF_CHECK : 0), match.get(),
                                       context_.get());
            checked = true;
            if (rc == PCRE2_ERROR_NOMATCH) {
                if (options == 0) {
                    if (searchEnd >= length)
                        break;
                    start = searchEnd;
                    continue;
                }
                if (start >= length)
                    break;
                // No non-empty match where the empty one was: go on one character later.
                start = nextCharacter(subject, start);
                options = 0;
                continue;
            }
            if (rc < 0)
                throw RuleExpressionError(isLimit(rc) ? RuleExpressionError::Kind::LimitExceeded
                                                      : RuleExpressionError::Kind::MatchFailed,
                                          engineMessage(rc), pattern);
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
            const PCRE2_SIZE begin = qMax(ovector[0], copied);
            const PCRE2_SIZE end = qMax(ovector[1], begin);
            out.append(subject.constData() + copied, qsizetype(begin - copied));
            out.append(replacement);
            copied = end;
            start = end;
            // After an empty match, a non-empty one may still start at the same place (as in
            // Perl); only when there is none does the search move on.
            options = begin == end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        }
        out.append(subject.constData() + copied, qsizetype(length - copied));
        return out;
    }

private:
    static bool isLimit(int rc) {
        return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
               rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_NOMEMORY ||
               rc == PCRE2_ERROR_JIT_STACKLIMIT;
    }

    static PCRE2_SIZE nextCharacter(const QByteArray& subject, PCRE2_SIZE at) {
        ++at;
        while (at < PCRE2_SIZE(subject.size()) && (uchar(subject[qsizetype(at)]) & 0xC0) == 0x80)
            ++at;
        return at;
    }

    std::unique_ptr<pcre2_match_context, MatchContextFree> context_;
    std::unique_ptr<pcre2_jit_stack, JitStackFree> jitStack_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace

RuleExpressionError::RuleExpressionError(Kind kind, const QString& message, const QString& pattern,
                                         qsizetype offset)
    : std::runtime_error(message.toStdString()), kind_(kind), pattern_(pattern), offset_(offset) {}

QString ReplaceByList(const QString& text, const QString& searchList, const QString& replaceList) {
    const QStringList searches = splitList(searchList);
    if (searches.isEmpty())
        return text;
    const QStringList replacements = splitList(replaceList);
    Matcher matcher;
    QByteArray subject = text.toUtf8();
    for (qsizetype i = 0; i < searches.size(); ++i) {
        if (searches[i].isEmpty())
            continue;
        const QByteArray replacement =
            i < replacements.size() ? replacements[i].toUtf8() : QByteArray();
        subject = matcher.replaceAll(searches[i], subject, replacement);
    }
    return QString::fromUtf8(subject);
}

std::optional<RuleExpressionError> CheckSearchList(const QString& searchList) {
    for (const QString& search : splitList(searchList)) {
        if (search.isEmpty())
            continue;
        std::optional<RuleExpressionError> error;
        if (!compilePattern(search, error))
            return error;
    }
    return std::nullopt;
}

} // namespace scrapwell
