#pragma once
// The clipboard through QClipboard: change notifications of the CLIPBOARD selection and a
// reader that presents the owner's MIME data as the classic formats.

#include "platform/clipboardnotifier.h"
#include "platform/clipboardreader.h"

#include <QHash>
#include <functional>

class QMimeData;

namespace scrapwell {

// clipboardChanged for every change of the CLIPBOARD selection (not PRIMARY, not the
// find buffer). Needs a QGuiApplication; without one it never fires.
class QtClipboardNotifier : public ClipboardNotifier {
public:
    explicit QtClipboardNotifier(QObject* parent = nullptr);
};

class QtClipboardReader : public ClipboardReader {
public:
    // The application's clipboard (QGuiApplication::clipboard()).
    QtClipboardReader();
    // source gives the MIME data at each open (null: nothing to read); owned answers
    // ownedByThisProcess. For reading MIME data that is not the clipboard's.
    QtClipboardReader(std::function<const QMimeData*()> source, std::function<bool()> owned);

    bool open() override;
    void close() override;
    bool isOpen() const override { return mime_ != nullptr; }
    bool hasFormat(ClipboardFormat format) const override;
    std::optional<QByteArray> richText() override;
    std::optional<QString> text() override;
    std::optional<QImage> bitmap() override;
    std::optional<QStringList> files() override;
    std::optional<QByteArray> htmlFormat() override;
    bool passwordHint() override;
    bool ownedByThisProcess() const override;

    // The MIME types offered in this snapshot, without the pseudo-targets.
    const QStringList& offeredFormats() const { return formats_; }
    // The MIME types fetched in this snapshot, in order.
    const QStringList& fetchedFormats() const { return fetched_; }

private:
    QString firstOffered(const QStringList& candidates) const;
    QString imageFormat() const;
    // The owner's bytes of format, fetched once per snapshot; nothing when not delivered.
    std::optional<QByteArray> fetch(const QString& format) const;
    std::optional<QStringList> localFiles() const;
    // text/plain only names the files of the file list (a file manager's copy).
    bool textIsFileList() const;

    std::function<const QMimeData*()> source_;
    std::function<bool()> owned_;
    const QMimeData* mime_ = nullptr;
    QStringList formats_;
    mutable QHash<QString, std::optional<QByteArray>> cache_;
    mutable QStringList fetched_;
    mutable std::optional<std::optional<QStringList>> files_;
    mutable std::optional<bool> textIsFileList_;
};

} // namespace scrapwell
