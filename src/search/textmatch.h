#pragma once
// Find next and replace inside the clip editor's text ("Find Within Clip...", "Replace Within
// Clip..."), on the document and cursor alone.

#include <QString>

class QTextCursor;

namespace scrapwell {

inline const QString kEndOfDocumentMessage = QStringLiteral("End of document reached.");

struct TextFindOptions {
    QString text;
    bool matchCase = false;
    bool wholeWord = false;
};

// Searches forward from the cursor: from one character past the start of its selection, or
// from the caret without one. Found: the cursor selects the match. Not found: the caret goes to
// position 0 without selection, and false is returned.
bool findNextInText(QTextCursor& cursor, const TextFindOptions& options);

// The replace button: the selection (if any) becomes replacement, then find next from the end
// of the inserted text, so a replacement holding the find text is never found again.
bool replaceAndFindNext(QTextCursor& cursor, const TextFindOptions& options,
                        const QString& replacement);

} // namespace scrapwell
