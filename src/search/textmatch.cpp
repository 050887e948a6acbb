/*
 * Forward find and replace on a QTextDocument through the caller's cursor. The search uses
 * QTextDocument::find with case and whole-word flags. replaceAndFindNext overwrites the current
 * selection and then calls findNextInText.
 */
#include "search/textmatch.h"

#include <QTextCursor>
#include <QTextDocument>

namespace scrapwell {

bool findNextInText(QTextCursor& cursor, const TextFindOptions& options) {
    QTextDocument* doc = cursor.document();
    if (!doc)
        return false;
    int from = cursor.position();
    if (cursor.hasSelection())
        from = cursor.selectionStart() + 1; // the current match is not found again
    QTextDocument::FindFlags flags;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    const QTextCursor found =
        options.text.isEmpty() ? QTextCursor() : doc->find(options.text, from, flags);
    if (found.isNull()) {
        cursor.setPosition(0);
        return false;
    }
    cursor.setPosition(found.selectionStart());
    cursor.setPosition(found.selectionEnd(), QTextCursor::KeepAnchor);
    return true;
}

bool replaceAndFindNext(QTextCursor& cursor, const TextFindOptions& options,
                        const QString& replacement) {
    // After insertText the cursor has no selection and sits after the replacement, so
    // findNextInText searches from there.
    if (cursor.hasSelection())
        cursor.insertText(replacement);
    return findNextInText(cursor, options);
}

} // namespace scrapwell
