#pragma once
// The case conversions of the clip editor ("&Upper Case", "&Lower Case", "&Mixed Case",
// "&Toggle Case") and the case folding of the clip search. All of them touch the ASCII
// letters only; every other character stays as it is.

#include <QString>
#include <QStringView>

class QTextCursor;

namespace scrapwell {

enum class CaseChange { Upper, Lower, Mixed, Toggle };

QString upperCaseText(QStringView text);
QString lowerCaseText(QStringView text);
// Lower case, then the first letter a-z after anything that is not a letter a-z (or at the
// start) in upper case: "o'neil" becomes "O'Neil", "x3y" becomes "X3Y".
QString MixedCaseText(QStringView text);
QString toggleCaseText(QStringView text);
QString changeCase(QStringView text, CaseChange change);

// Converts the cursor's selection in place, keeping each character's format; the selection
// stays on the converted text. One undo step.
void changeSelectionCase(QTextCursor& cursor, CaseChange change);

} // namespace scrapwell
