/*
 * Serves the CLIPBOARD selection through Qt: the notifier forwards changes of that mode only. The
 * reader snapshots the owner's MIME data at open and answers the classic formats from it. Every
 * accessor reads bytes through fetch, which asks the owner at most once per type and caches the
 * answer, a refusal included. close, also run at the start of open, drops the snapshot and every
 * cache.
 */
#include "platform/qt/qtclipboard.h"

#include "platform/clipboardformats.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace scrapwell {

namespace {

const QStringList kRichTextFormats = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                      QStringLiteral("text/richtext")};
const QString kPlainText = QStringLiteral("text/plain");
const QString kHtml = QStringLiteral("text/html");
const QStringList kSourceUrlFormats = {QStringLiteral("text/x-moz-url-priv"),
                                       QStringLiteral("chromium/x-source-url")};
const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QStringList kPasswordHints = {QStringLiteral("x-kde-passwordManagerHint"),
                                    QStringLiteral("text/x-kde-passwordManagerHint")};
// Image types in the order they are asked for: lossless and cheap to make first.
const QStringList kPreferredImages = {QStringLiteral("image/png"),   QStringLiteral("image/bmp"),
                                      QStringLiteral("image/x-bmp"), QStringLiteral("image/tiff"),
                                      QStringLiteral("image/jpeg"),  QStringLiteral("image/gif"),
                                      QStringLiteral("image/webp")};

// Null unless a QGuiApplication runs, so a plain QCoreApplication or none gives a notifier that
// never fires and a reader whose open fails.
QClipboard* appClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

QtClipboardNotifier::QtClipboardNotifier(QObject* parent) : ClipboardNotifier(parent) {
    if (QClipboard* clipboard = appClipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                emit clipboardChanged();
        });
    }
}

// The lambdas look the clipboard up at each call, so every open sees the owner's current data.
QtClipboardReader::QtClipboardReader()
    : QtClipboardReader(
          [] {
              QClipboard* clipboard = appClipboard();
              return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
          },
          [] {
              QClipboard* clipboard = appClipboard();
              return clipboard && clipboard->ownsClipboard();
          }) {}

QtClipboardReader::QtClipboardReader(std::function<const QMimeData*()> source,
                                     std::function<bool()> owned)
    : source_(std::move(source)), owned_(std::move(owned)) {}

bool QtClipboardReader::open() {
    // Clearing first means a failed open leaves the reader closed, with nothing kept from the
    // previous snapshot.
    close();
    const QMimeData* mime = source_ ? source_() : nullptr;
    if (!mime)
        return false;
    // Asks the owner for its targets: empty when the owner is gone.
    QStringList formats = dataFormats(mime->formats());
    if (formats.isEmpty())
        return false;
    mime_ = mime;
    formats_ = std::move(formats);
    return true;
}

void QtClipboardReader::close() {
    mime_ = nullptr;
    formats_.clear();
    cache_.clear();
    fetched_.clear();
    files_.reset();
    textIsFileList_.reset();
}

// The candidates' order decides, not the owner's: an owner offering application/rtf and text/rtf
// gets text/rtf.
QString QtClipboardReader::firstOffered(const QStringList& candidates) const {
    for (const QString& format : candidates) {
        if (formats_.contains(format))
            return format;
    }
    return {};
}

QString QtClipboardReader::imageFormat() const {
    QString format = firstOffered(kPreferredImages);
    if (!format.isEmpty())
        return format;
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& offered : formats_) {
        if (offered.startsWith(QLatin1String("image/")) && readable.contains(offered.toLatin1()))
            return offered;
    }
    return {};
}

std::optional<QByteArray> QtClipboardReader::fetch(const QString& format) const {
    // Callers pass an empty format when the type is not offered and get nothing without asking the
    // owner.
    if (!mime_ || format.isEmpty() || !formats_.contains(format))
        return std::nullopt;
    const auto cached = cache_.constFind(format);
    if (cached != cache_.constEnd())
        return *cached;
    // Recorded only on a cache miss, so each type appears once, in the order first asked.
    fetched_.append(format);
    std::optional<QByteArray> result;
    QByteArray data = mime_->data(format);
    // Empty and oversized data both become nothing, which is cached too, so such a type is asked
    // for once per snapshot.
    if (!data.isEmpty() && data.size() <= kMaxClipboardFormatBytes)
        result = std::move(data);
    cache_.insert(format, result);
    return result;
}

bool QtClipboardReader::hasFormat(ClipboardFormat format) const {
    if (!mime_)
        return false;
    switch (format) {
    case ClipboardFormat::RichText:
        return !firstOffered(kRichTextFormats).isEmpty();
    case ClipboardFormat::Text:
        // File managers offer the paths of copied files as text too; the copy is a file
        // list all the same, as it is where the file list comes without text.
        return formats_.contains(kPlainText) && !textIsFileList();
    case ClipboardFormat::Bitmap:
        return !imageFormat().isEmpty();
    case ClipboardFormat::FileDrop:
        // Only a list with local files is a file drop: a browser's list of web addresses
        // is not. Finding that out needs the list, which is small.
        return localFiles().has_value();
    case ClipboardFormat::Html:
        return formats_.contains(kHtml);
    }
    return false;
}

std::optional<QByteArray> QtClipboardReader::richText() {
    return fetch(firstOffered(kRichTextFormats));
}

std::optional<QString> QtClipboardReader::text() {
    // A copy whose text only names the offered files is presented as files, so text reports
    // nothing then.
    if (textIsFileList())
        return std::nullopt;
    const std::optional<QByteArray> data = fetch(kPlainText);
    if (!data)
        return std::nullopt;
    // Qt hands text/plain over as UTF-8 whatever the owner sent.
    const qsizetype nul = data->indexOf('\0');
    // The text ends at the first NUL: bytes "abc\0" give "abc"; data starting with NUL gives an
    // empty string and so nothing.
    QString text = QString::fromUtf8(nul >= 0 ? data->left(nul) : *data);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QImage> QtClipboardReader::bitmap() {
    const QString format = imageFormat();
    const std::optional<QByteArray> data = fetch(format);
    if (!data)
        return std::nullopt;
    QByteArray bytes = *data;
    QBuffer buffer(&bytes);
    // The reader gets the subtype: "image/png".mid(6) is "png"; "image/x-bmp" gives "x-bmp", which
    // the reader may not know, so the content guess below decodes it.
    buffer.open(QIODevice::ReadOnly);
    // The reader's allocation limit keeps a tiny file that claims a huge picture out.
    QImageReader reader(&buffer, format.mid(6).toLatin1());
    QImage image = reader.read();
    if (image.isNull()) {
        // The type named by the owner may be wrong; let the reader look at the data.
        buffer.seek(0);
        QImageReader guess(&buffer);
        image = guess.read();
    }
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QStringList> QtClipboardReader::localFiles() const {
    // Outer optional empty means not yet worked out; inner empty means no local files. One
    // computation per snapshot serves hasFormat, files and textIsFileList.
    if (!files_) {
        QStringList files;
        // text/uri-list first; the GNOME list is read only when the URI list is missing or names
        // no local file.
        if (const auto list = fetch(formats_.contains(kUriList) ? kUriList : QString()))
            files = localFilesFromUriList(*list);
        if (files.isEmpty()) {
            if (const auto gnome = fetch(formats_.contains(kGnomeFiles) ? kGnomeFiles : QString()))
                files = localFilesFromGnomeCopiedFiles(*gnome);
        }
        files_ = files.isEmpty() ? std::nullopt : std::optional<QStringList>(files);
    }
    return *files_;
}

bool QtClipboardReader::textIsFileList() const {
    if (!textIsFileList_) {
        textIsFileList_ = false;
        if (!formats_.contains(kPlainText) ||
            (!formats_.contains(kUriList) && !formats_.contains(kGnomeFiles)))
            return false;
        const std::optional<QStringList> files = localFiles();
        // Without local files the text can't name them, so text/plain is not fetched for the
        // comparison.
        const std::optional<QByteArray> text = files ? fetch(kPlainText) : std::nullopt;
        if (!text)
            return false;
        const qsizetype nul = text->indexOf('\0');
        QString lines = QString::fromUtf8(nul >= 0 ? text->left(nul) : *text);
        // CR becomes LF so CRLF and lone CR line ends split too; the empty pieces this leaves are
        // skipped.
        lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        bool any = false;
        for (const QString& raw : lines.split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.isEmpty())
                continue;
            const QUrl url(line);
            const QString path = url.isLocalFile() ? url.toLocalFile() : line;
            if (!files->contains(path))
                return false;
            any = true;
        }
        textIsFileList_ = any;
    }
    return *textIsFileList_;
}

std::optional<QStringList> QtClipboardReader::files() {
    // A closed reader answers nothing without working out or caching a file list.
    if (!mime_)
        return std::nullopt;
    return localFiles();
}

std::optional<QByteArray> QtClipboardReader::htmlFormat() {
    const std::optional<QByteArray> html = fetch(kHtml);
    if (!html)
        return std::nullopt;
    QString sourceUrl;
    // The first source format that decodes to a non-empty address wins; otherwise the address
    // passed on is empty.
    for (const QString& format : kSourceUrlFormats) {
        if (const auto data = fetch(formats_.contains(format) ? format : QString())) {
            sourceUrl = decodeSourceUrl(*data);
            if (!sourceUrl.isEmpty())
                break;
        }
    }
    return buildHtmlFormat(decodeClipboardText(*html), sourceUrl);
}

bool QtClipboardReader::passwordHint() {
    for (const QString& format : kPasswordHints) {
        const auto data = fetch(formats_.contains(format) ? format : QString());
        if (data && isPasswordManagerSecret(*data))
            return true;
    }
    return false;
}

bool QtClipboardReader::ownedByThisProcess() const {
    return owned_ && owned_();
}

} // namespace scrapwell
