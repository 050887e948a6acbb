/*
 * Case conversions over UTF-16 text that change only A-Z and a-z, by adding or subtracting 32, so
 * every result has the same length as its input. changeCase picks one of the four conversions.
 * changeSelectionCase applies it to a cursor's selection and writes back only the characters that
 * changed, fragment by fragment, so character formats and one-position objects stay in place.
 */
#include "search/textcase.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <vector>

namespace scrapwell {

namespace {

bool isLowerAscii(char16_t c) {
    return c >= u'a' && c <= u'z';
}
bool isUpperAscii(char16_t c) {
    return c >= u'A' && c <= u'Z';
}

// The output is allocated at its final size without being filled, and every index is then written
// from f, so the length never changes.
template <typename F> QString mapChars(QStringView text, F f) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        d[i] = QChar(f(text[i].unicode()));
    return out;
}

} // namespace

QString upperCaseText(QStringView text) {
    return mapChars(text, [](char16_t c) { return isLowerAscii(c) ? char16_t(c - 32) : c; });
}

QString lowerCaseText(QStringView text) {
    return mapChars(text, [](char16_t c) { return isUpperAscii(c) ? char16_t(c + 32) : c; });
}

QString MixedCaseText(QStringView text) {
    QString out = lowerCaseText(text);
    bool wordStart = true;
    // For example, "aB-cd" is lowered to "ab-cd". Then 'a' is raised because wordStart begins
    // true, 'b' stays lower, '-' sets wordStart again and 'c' is raised, giving "Ab-Cd".
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        if (isLowerAscii(c)) {
            if (wordStart)
                ch = QChar(char16_t(c - 32));
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out;
}

QString toggleCaseText(QStringView text) {
    return mapChars(text, [](char16_t c) {
        if (isLowerAscii(c))
            return char16_t(c - 32);
        if (isUpperAscii(c))
            return char16_t(c + 32);
        return c;
    });
}

QString changeCase(QStringView text, CaseChange change) {
    switch (change) {
    case CaseChange::Upper:
        return upperCaseText(text);
    case CaseChange::Lower:
        return lowerCaseText(text);
    case CaseChange::Mixed:
        return MixedCaseText(text);
    case CaseChange::Toggle:
        return toggleCaseText(text);
    }
    // This is reached only with a value outside the four enumerators, and it returns the text
    // unchanged.
    return text.toString();
}

void changeSelectionCase(QTextCursor& cursor, CaseChange change) {
    if (!cursor.hasSelection() || !cursor.document())
        return;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // Positions and characters correspond one to one (a block break is one position), and
    // every conversion keeps the length.
    const QString before = cursor.selectedText();
    const QString after = changeCase(before, change);
    QTextDocument* doc = cursor.document();
    // Runs of changed characters, each in its fragment's format; pictures (one position each)
    // are never touched. Gathered first: replacing splits and merges the fragments.
    struct Run {
        int position;
        QString text;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The fragment is clipped to the selection. Parts of the first or last block that lie
            // outside it give from >= to and are skipped.
            const int from = std::max(fragment.position(), start);
            const int to = std::min(fragment.position() + fragment.length(), end);
            if (from >= to)
                continue;
            const QStringView old = QStringView(before).mid(from - start, to - from);
            const QStringView now = QStringView(after).mid(from - start, to - from);
            qsizetype i = 0;
            // The slice is split into maximal runs of changed characters. For example, old "aBc"
            // and new "ABC" give two runs: "A" at offset 0 and "C" at offset 2.
            while (i < now.size()) {
                if (old[i] == now[i]) {
                    ++i;
                    continue;
                }
                qsizetype j = i;
                while (j < now.size() && old[j] != now[j])
                    ++j;
                runs.push_back(
                    {from + int(i), now.mid(i, j - i).toString(), fragment.charFormat()});
                i = j;
            }
        }
    }
    // All runs are written inside one edit block, so the conversion is a single undo step. Each
    // run keeps its length, so the positions gathered above stay valid while the runs are
    // replaced.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    for (const Run& run : runs) {
        edit.setPosition(run.position);
        edit.setPosition(run.position + int(run.text.size()), QTextCursor::KeepAnchor);
        edit.insertText(run.text, run.format);
    }
    edit.endEditBlock();
    // No length changed, so start and end still bound the converted text.
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
}

} // namespace scrapwell
