#pragma once
// Reads RTF 1.x documents as word processors, browsers and mail clients write them.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QTextBlock;
class QTextDocument;

namespace scrapwell {

// True when data starts like an RTF document: "{\rtf", after optional white space.
bool isRtf(const QByteArray& data);

// Replaces doc's content with the document read from rtf. Returns false when the input does
// not start like an RTF document ("{\rtf"); damaged input yields whatever could be read.
// Never crashes, hangs or takes memory out of proportion to the input.
// Pictures become image resources of doc named "rtfimage:N".
bool readRtf(const QByteArray& rtf, QTextDocument& doc);

// A document keeps a paragraph before a table that starts it. This is that empty paragraph
// when readRtf put it there for RTF that starts with the table: no text of the clip, so it is
// neither written nor given as text.
bool isTableLeadBlock(const QTextBlock& block);

// The plain text of the document readRtf would make (QTextDocument::toPlainText), read
// without building it. Nothing when the input is not RTF, or holds a table or a picture,
// whose text only the document lays out.
std::optional<QString> readRtfText(const QByteArray& rtf);

// The same text for the common case of RTF whose shown text is ASCII, read in one pass over
// the bytes: appended to out, one byte a character. False (out then holds a partial text)
// when the input needs the full reader: a table, picture, field, Unicode or hex escape in the
// text, a code page that does not keep ASCII as it is. Otherwise readRtfText reads the input
// too, and both give the document's plain text: the search matches it in place of the
// viewer's text (fuzz/content/rtftext_fuzz.cpp holds them to it).
bool readAsciiRtfText(QByteArrayView rtf, std::string& out);
// The same, asking enough from time to time whether the text read so far (given with the
// offset where the part not asked about before starts) suffices: a true answer ends the read,
// returning true with out holding a beginning of the text. A reader that gives up after it
// has read some text has read a beginning of the document's text (the fuzzer checks it).
using AsciiTextCheck = std::function<bool(std::string_view text, std::size_t from)>;
bool readAsciiRtfText(QByteArrayView rtf, std::string& out, const AsciiTextCheck& enough);

// Appends text as the editor's plain text shows it: CR LF, CR, LF and the paragraph and line
// separators as '\n', no-break spaces as spaces.
void appendShownText(QString& out, QStringView text);

} // namespace scrapwell
