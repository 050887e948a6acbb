#pragma once
// Stored clips back onto the clipboard: the formats each clip type gives, the file-list block
// of a file clip, and the writes through the desktop's clipboard writer.

#include "content/editcache.h"
#include "content/imagecache.h"
#include "platform/clipboardwriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace scrapwell {

class DataStores;

// The clipboard format number of a dropped-files block.
inline constexpr int kCfHdrop = 15;
// Byte offset of the first name in a dropped-files block: the header's size.
inline constexpr int kDropFilesHeaderSize = 20;

// What the stores hold for a clip: the trimmed Type field of its detail record, its data and
// its note (the page's HTML of a browser copy, or comments; empty without one).
struct StoredClip {
    QString type;
    QByteArray data;
    QString note;
};
// Nothing when the detail store or the clip data store lacks the key. Store errors propagate.
std::optional<StoredClip> readStoredClip(DataStores& stores, const QString& clipKey);

// The dropped-files block: the 20-byte header (offset of the names = 20, drop point 0, 0,
// non-client and wide flags 0), each name in UTF-8 with a NUL, one more NUL. Empty for no
// names.
QByteArray dropFilesBlock(const QStringList& names);
// The names a reader of the block finds: from the header's offset up to the first empty name
// (UTF-16 names when the wide flag is set). Nothing from a block too short for its header.
QStringList dropFilesOfBlock(QByteArrayView block);

// The formats file managers paste: text/uri-list and x-special/gnome-copied-files, with
// file: addresses. Null for no files.
std::unique_ptr<QMimeData> fileListMimeData(const QStringList& files);
// The page's HTML a browser copy kept in the clip's note, when it still says what the clip says
// (text, whitespace aside): an edited or rule-rewritten clip, or a note of comments, gives
// nothing.
std::optional<QString> pageHtmlOf(const QString& note, const QString& clipText);
// A picture as the clipboard serves it (image/png and the other image types Qt converts to).
std::unique_ptr<QMimeData> imageMimeData(const QImage& image);
// The formats a block of a clipboard format number stands for: a dropped-files block gives the
// file list's formats. Null for other format numbers and for a block naming no file.
std::unique_ptr<QMimeData> blockMimeData(int format, const QByteArray& block);

class ClipboardOutput {
public:
    // The hidden buffers convert the stored data; EditCache is left in plain-text mode.
    ClipboardOutput(ClipboardWriter& writer, EditCache& editCache, ImageCache& imageCache)
        : writer_(writer), editCache_(editCache), imageCache_(imageCache) {}

    // The clipboard content of a clip of this stored type (storedClipTypeName), in the formats
    // of clipMimeFormats: text and RTF clips as plain text, RTF and HTML (the page's HTML from
    // note where pageHtmlOf finds it, so a rich editor gets what a paste from the browser
    // gives); pictures as a picture; file clips as a file list.
    // Null for any other type, a picture that does not decode and a file clip naming no file.
    std::unique_ptr<QMimeData> clipMimeData(const QString& type, const QByteArray& data,
                                            const QString& note = {});
    // Writes clipMimeData; returns whether the clipboard was written.
    bool putClip(const QString& type, const QByteArray& data, const QString& note = {});

    // Writes the files as a dropped-files block; nothing for no names.
    bool PutDropFilesOnClipboard(const QStringList& names);
    // Replaces the clipboard's content by the block of a format number; formats without a
    // desktop counterpart leave the clipboard alone.
    bool PutBlockOnClipboard(int format, const QByteArray& block);

private:
    // The text clip's lines, read through the hidden rich-text buffer.
    QStringList textLines(const QByteArray& data);

    ClipboardWriter& writer_;
    EditCache& editCache_;
    ImageCache& imageCache_;
};

} // namespace scrapwell
