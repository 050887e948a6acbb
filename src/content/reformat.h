#pragma once
// "Reformat Clip": doubled spaces and line breaks out of a text clip, and the copy of the text
// from before the last reformat that the viewer's undo brings back.

#include <QByteArray>
#include <QString>
#include <optional>

class QTextDocument;

namespace scrapwell {

// From position 1 on, a space followed by a space and a paragraph break followed by a space
// lose their first character, which is then examined again. Runs of spaces shrink to one and
// a line starting with a space joins the line before; the first character always stays.
// The document keeps the formatting of what remains, in one undo step.
void reformatDocument(QTextDocument& doc);
// The same on plain text, with '\n' as the paragraph break.
QString reformatText(QString text);

inline const QString kReformatUndoFileName = QStringLiteral("bak.tmp");

// The per-user writable application folder (the install folder is read-only); created
// owner-only when missing. Empty when no such folder can be determined.
QString applicationFolder();

// The undo copy of the last reformat, a file of its own. Written exclusively and owner-only;
// removed by restoring it and when this object goes (at shutdown).
class ReformatUndoFile {
public:
    // fileName: where the copy lives; by default kReformatUndoFileName in applicationFolder().
    explicit ReformatUndoFile(QString fileName = {});
    ~ReformatUndoFile();
    ReformatUndoFile(const ReformatUndoFile&) = delete;
    ReformatUndoFile& operator=(const ReformatUndoFile&) = delete;

    QString fileName() const { return fileName_; }
    // Replaces any earlier copy. False, with errorString(), when the file cannot be written.
    bool save(const QByteArray& content);
    // The copy's bytes; the file is deleted. Nothing when there is no copy.
    std::optional<QByteArray> restore();
    // Deletes the copy; a missing file is not an error.
    void remove();
    bool exists() const;
    QString errorString() const { return error_; }

private:
    QString fileName_;
    QString error_;
};

} // namespace scrapwell
