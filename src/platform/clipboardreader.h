#pragma once
// Reads the clipboard as the classic formats the capture knows. Reading is a snapshot: open()
// takes the offered formats, the getters fetch what is asked (each format once), close()
// drops it all. Every getter answers nothing when the reader is not open, the format is not
// offered, or the owner does not deliver it (it went away, it timed out, the data is broken
// or too large), so that "announced but not fetchable" can be told from "not offered".

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace scrapwell {

enum class ClipboardFormat {
    RichText, // "Rich Text Format": text/rtf, application/rtf, text/richtext
    Text,     // CF_TEXT: text/plain, UTF-8
    Bitmap,   // CF_BITMAP: any image type Qt can read
    FileDrop, // CF_HDROP: text/uri-list or x-special/gnome-copied-files with local files
    Html,     // "HTML Format": built from text/html and the browsers' source address
};

inline const QString kRichTextFormatName = QStringLiteral("Rich Text Format");
inline const QString kHtmlFormatName = QStringLiteral("HTML Format");

class ClipboardReader {
public:
    virtual ~ClipboardReader() = default;

    // OpenClipboard. False when there is nothing to read (no owner, the owner went away,
    // nothing offered); the reader then stays closed. Opening an open reader takes a fresh
    // snapshot.
    virtual bool open() = 0;
    // CloseClipboard; harmless when not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // IsClipboardFormatAvailable: offered by the owner. Text that only names the files of
    // the file list (file managers offer both) does not count: such a copy is a file list,
    // as on desktops where it comes without text.
    virtual bool hasFormat(ClipboardFormat format) const = 0;

    // The RTF document's bytes.
    virtual std::optional<QByteArray> richText() = 0;
    // CF_TEXT: the text up to its first NUL.
    virtual std::optional<QString> text() = 0;
    // CF_BITMAP: one image, fetched in one format only.
    virtual std::optional<QImage> bitmap() = 0;
    // CF_HDROP: the local files in the owner's order, as absolute paths. Addresses that are
    // not local files are left out; a list with none of them is not delivered.
    virtual std::optional<QStringList> files() = 0;
    // "HTML Format": the block in the classic header layout, UTF-8, without NUL bytes.
    virtual std::optional<QByteArray> htmlFormat() = 0;

    // The owner marks the contents as a password (x-kde-passwordManagerHint "secret").
    // False when not open.
    virtual bool passwordHint() = 0;
    // This process owns the clipboard (it wrote the contents itself). Needs no open().
    virtual bool ownedByThisProcess() const = 0;
};

} // namespace scrapwell
