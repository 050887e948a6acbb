#pragma once
// Writes a QTextDocument as RTF the way a rich-text editor saves it. Deterministic: the same
// document always gives the same bytes.

#include <QByteArray>

class QTextDocument;

namespace scrapwell {

QByteArray writeRtf(const QTextDocument& doc);

} // namespace scrapwell
