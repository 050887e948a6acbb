#pragma once
// Turning the MIME data that X11 clipboard owners offer into the classic clipboard formats.
// All input comes from other programs: any bytes are accepted, nothing is trusted to be
// well-formed, and the results are bounded.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace scrapwell {

// Largest clipboard format the reader takes; larger data counts as not delivered.
inline constexpr qsizetype kMaxClipboardFormatBytes = 256 * 1024 * 1024;
// Longest source address taken from a browser's format.
inline constexpr qsizetype kMaxSourceUrlLength = 8192;

// X11 selection targets that describe the selection instead of holding data (TARGETS,
// MULTIPLE, TIMESTAMP, SAVE_TARGETS, DELETE, ...).
bool isPseudoTarget(const QString& format);
// formats without the pseudo-targets, in the same order.
QStringList dataFormats(const QStringList& formats);

// Text of unknown encoding: UTF-16 by its byte order mark, UTF-16 without one when it holds
// NUL bytes (Firefox writes its private formats so), else UTF-8 (invalid sequences become
// replacement characters). Ends at the first NUL character.
QString decodeClipboardText(const QByteArray& data);

// A browser's source address: text/x-moz-url-priv (UTF-16, sometimes UTF-8) or
// chromium/x-source-url (UTF-8). The first line, trimmed, without control characters; empty
// when longer than kMaxSourceUrlLength.
QString decodeSourceUrl(const QByteArray& data);

// The "HTML Format" block for html (a fragment, or a whole document) and the page address
// sourceUrl (no SourceURL line when empty): the header Version, StartHTML, EndHTML,
// StartFragment, EndFragment, SourceURL, each line ended by CR LF, then the document. Offsets
// count bytes from the start of the block. StartHTML is written with nine digits, because the
// readers of this header take its value from the nine characters after "StartHTML:"; the
// other offsets have ten. The fragment is the part between "<!--StartFragment-->" and
// "<!--EndFragment-->" when html has both, else the contents of its body element, else
// html itself, which is then wrapped in a document with those markers. NUL characters are
// removed.
QByteArray buildHtmlFormat(const QString& html, const QString& sourceUrl);

// The local files of a text/uri-list (RFC 2483: CR LF lines, '#' comments), as absolute
// paths, percent-decoded. Addresses that are not local files (other schemes, other hosts)
// and paths that are not absolute or hold a NUL are left out.
QStringList localFilesFromUriList(const QByteArray& data);
// The same for x-special/gnome-copied-files: a first line "copy" or "cut", then addresses.
QStringList localFilesFromGnomeCopiedFiles(const QByteArray& data);

// The password managers' hint (x-kde-passwordManagerHint) says "secret".
bool isPasswordManagerSecret(const QByteArray& data);

} // namespace scrapwell
