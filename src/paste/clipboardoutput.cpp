/*
 * Turns stored clips back into clipboard data. readStoredClip reads a key's type, data and note
 * from the stores, and ClipboardOutput builds QMimeData according to the stored type. Text and RTF
 * go through the shared EditCache in rich mode, bitmaps through the ImageCache, and file lists
 * through a drop-files block that is turned into URLs; the result is handed to the writer. The
 * drop-files block starts with a little-endian header whose first field is the offset of the
 * NUL-ended names, and an empty name ends the list. Each put returns false when nothing was
 * written.
 */
#include "paste/clipboardoutput.h"

#include "data/datastores.h"
#include "model/cliptype.h"
#include "model/detailrecord.h"
#include "model/note.h"

#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <QtEndian>
#include <string>

namespace scrapwell {

namespace {

// The key's UTF-8 bytes are passed with their explicit size, so no terminating NUL is needed.
bool locate(qdb::TQDB& store, const QByteArray& key) {
    return store.LocateKey(std::string_view(key.constData(), std::size_t(key.size())));
}

// Reads the item at the position found by the store's last LocateKey, so it must follow a
// successful locate.
QByteArray readCurrent(qdb::TQDB& store) {
    std::string content;
    store.ReadItem(content);
    return QByteArray(content.data(), qsizetype(content.size()));
}

// Restores the buffer's plain-text mode however the conversion ends.
class RichModeScope {
public:
    explicit RichModeScope(EditCache& cache) : cache_(cache) {
        cache_.setMode(EditCache::Mode::Rich);
    }
    ~RichModeScope() { cache_.setMode(EditCache::Mode::Plain); }
    RichModeScope(const RichModeScope&) = delete;
    RichModeScope& operator=(const RichModeScope&) = delete;

private:
    EditCache& cache_;
};

} // namespace

std::optional<StoredClip> readStoredClip(DataStores& stores, const QString& clipKey) {
    const QByteArray key = clipKey.toUtf8();
    // An empty key, or a key that is missing from Details or from ClipData, gives no clip; a
    // missing note is allowed.
    if (key.isEmpty() || !locate(stores.Details, key) || !locate(stores.ClipData, key))
        return std::nullopt;
    StoredClip clip;
    // Only the detail record's type is used, trimmed of surrounding whitespace.
    clip.type = parseDetailRecord(readCurrent(stores.Details)).type.trimmed();
    clip.data = readCurrent(stores.ClipData);
    if (locate(stores.NoteData, key))
        clip.note = decodeNote(readCurrent(stores.NoteData));
    return clip;
}

QByteArray dropFilesBlock(const QStringList& names) {
    // No names gives an empty block rather than a header with an empty list.
    if (names.isEmpty())
        return {};
    // The header is zero-filled, and its first 32-bit field is the header size, so the names start
    // right after the header.
    QByteArray block(kDropFilesHeaderSize, '\0');
    qToLittleEndian<quint32>(kDropFilesHeaderSize, block.data());
    for (const QString& name : names) {
        block.append(name.toUtf8());
        block.append('\0');
    }
    // The extra NUL marks the end: the names "a" and "b" give the header, then a\0b\0\0.
    block.append('\0');
    return block;
}

QStringList dropFilesOfBlock(QByteArrayView block) {
    QStringList names;
    // A block shorter than the header gives no names.
    if (block.size() < kDropFilesHeaderSize)
        return names;
    const quint32 offset = qFromLittleEndian<quint32>(block.data());
    // A non-zero 32-bit field at byte 16 marks the names as UTF-16.
    const bool wide = qFromLittleEndian<quint32>(block.data() + 16) != 0;
    // An offset that points into the header or past the block gives no names.
    if (offset < quint32(kDropFilesHeaderSize) || offset >= quint32(block.size()))
        return names;
    qsizetype pos = qsizetype(offset);
    if (wide) {
        // NUL-ended UTF-16 names; an odd trailing byte is no character.
        const qsizetype units = (block.size() - pos) / 2;
        QString name;
        for (qsizetype i = 0; i < units; ++i) {
            const char16_t unit = qFromLittleEndian<char16_t>(block.data() + pos + 2 * i);
            if (unit != 0) {
                name.append(QChar(unit));
                continue;
            }
            // A NUL right after a NUL ends the list; a name still open when the units run out is
            // dropped.
            if (name.isEmpty())
                break;
            names.append(name);
            name.clear();
        }
        return names;
    }
    while (pos < block.size()) {
        qsizetype end = pos;
        while (end < block.size() && block[end] != '\0')
            ++end;
        // A name without its NUL runs to the end of the block; an empty one ends the list.
        if (end == pos)
            break;
        names.append(QString::fromUtf8(block.data() + pos, end - pos));
        // pos moves past the NUL; when the name ran to the end of the block, pos passes size and
        // the loop stops.
        pos = end + 1;
    }
    return names;
}

std::unique_ptr<QMimeData> fileListMimeData(const QStringList& files) {
    if (files.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    // The copied-files list starts with the word copy, followed by each file's encoded URL on a
    // line of its own.
    QByteArray gnome("copy");
    for (const QString& file : files) {
        const QUrl url = QUrl::fromLocalFile(file);
        urls.append(url);
        gnome.append('\n');
        gnome.append(url.toEncoded());
    }
    auto mime = std::make_unique<QMimeData>();
    // Both the standard URL list and the copied-files list are set, for receivers that read either
    // one.
    mime->setUrls(urls);
    mime->setData(kMimeGnomeCopiedFiles, gnome);
    return mime;
}

namespace {

// The letters of a text: browsers and the HTML reader lay out lines, cells and spaces
// differently; pictures are object characters in the reader's text.
QString lettersOf(const QString& text) {
    QString letters;
    letters.reserve(text.size());
    // For example, "a b\nc" gives "abc".
    for (const QChar c : text)
        if (!c.isSpace() && c != QChar::ObjectReplacementCharacter)
            letters.append(c);
    return letters;
}

} // namespace

std::optional<QString> pageHtmlOf(const QString& note, const QString& clipText) {
    // Comments are plain text; the capture keeps the page's HTML as a document.
    const QString html = note.trimmed();
    // After trimming, a note not wrapped in angle brackets is treated as ordinary comment text.
    if (!html.startsWith(QLatin1Char('<')) || !html.endsWith(QLatin1Char('>')))
        return std::nullopt;
    QTextDocument page;
    page.setHtml(html);
    // The HTML is used only when its rendered letters equal the clip's, so a note that holds some
    // other page does not replace the clip.
    if (lettersOf(page.toPlainText()) != lettersOf(clipText))
        return std::nullopt;
    return html;
}

std::unique_ptr<QMimeData> imageMimeData(const QImage& image) {
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(image);
    return mime;
}

std::unique_ptr<QMimeData> blockMimeData(int format, const QByteArray& block) {
    // Only kCfHdrop becomes data; any other format gives null, so nothing is written.
    if (format == kCfHdrop)
        return fileListMimeData(dropFilesOfBlock(block));
    return nullptr;
}

QStringList ClipboardOutput::textLines(const QByteArray& data) {
    // The data is loaded in rich mode, as clipMimeData does, and the buffer's lines are taken as
    // file names.
    RichModeScope rich(editCache_);
    editCache_.load(data);
    return editCache_.lines();
}

std::unique_ptr<QMimeData>
ClipboardOutput::clipMimeData(const QString& type, const QByteArray& data, const QString& note) {
    // An unrecognised stored name gives nullopt, which matches no branch below and so gives null
    // data.
    const std::optional<ClipType> stored = clipTypeFromStoredName(type.trimmed());
    if (stored == ClipType::Text || stored == ClipType::RTF) {
        RichModeScope rich(editCache_);
        editCache_.load(data);
        std::unique_ptr<QMimeData> mime = editCache_.createMimeData();
        // mime->text() is the text the rich buffer exported; the note's HTML is added only if it
        // matches that text.
        if (const std::optional<QString> page = pageHtmlOf(note, mime->text()))
            mime->setHtml(*page);
        return mime;
    }
    if (stored == ClipType::Bitmap) {
        // A picture that does not decode writes nothing rather than the buffer's last one.
        if (!imageCache_.loadBmp(data) || imageCache_.isNull())
            return nullptr;
        return imageMimeData(imageCache_.image());
    }
    if (stored == ClipType::DropFiles)
        return blockMimeData(kCfHdrop, dropFilesBlock(textLines(data)));
    return nullptr;
}

bool ClipboardOutput::putClip(const QString& type, const QByteArray& data, const QString& note) {
    // Drop-files clips take the block route, which returns false before building anything when
    // there are no names.
    if (clipTypeFromStoredName(type.trimmed()) == ClipType::DropFiles)
        return PutDropFilesOnClipboard(textLines(data));
    std::unique_ptr<QMimeData> mime = clipMimeData(type, data, note);
    if (!mime)
        return false;
    // The data now belongs to the writer.
    writer_.setMimeData(std::move(mime));
    return true;
}

bool ClipboardOutput::PutDropFilesOnClipboard(const QStringList& names) {
    if (names.isEmpty())
        return false;
    return PutBlockOnClipboard(kCfHdrop, dropFilesBlock(names));
}

bool ClipboardOutput::PutBlockOnClipboard(int format, const QByteArray& block) {
    // Null data leaves the clipboard untouched and returns false.
    std::unique_ptr<QMimeData> mime = blockMimeData(format, block);
    if (!mime)
        return false;
    writer_.setMimeData(std::move(mime));
    return true;
}

} // namespace scrapwell
