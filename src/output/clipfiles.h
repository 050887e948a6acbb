#pragma once
// Clips turned into files and new clips: which form a chosen file name gets ("Save &As ...",
// "Merge to &File"), the merged text of the selected clips, and writing a file whole or not
// at all.

#include "content/editcache.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace qdb {
class TQDB;
}

namespace scrapwell {

inline const QString kPictureFileFilter =
    QStringLiteral("Bitmap (*.bmp);;JPEG (*.jpg);;All Files (*)");
inline const QString kTextFileFilter =
    QStringLiteral("Rich Text Files (*.rtf);;Text Files (*.txt);;All Files (*)");
inline const QString kMergedClipName = QStringLiteral("Merged Clip");
inline const QString kFileNotWrittenMessage = QStringLiteral("Could not write %1: %2");

// ".JPG" (letter case ignored) is a JPEG file; every other name a bitmap file.
bool isJpegFileName(const QString& fileName);
// ".RTF" (letter case ignored) is a rich-text file; every other name a plain text file.
bool isRtfFileName(const QString& fileName);

// A picture as the chosen file holds it: JPEG of default quality or a BMP file image.
QByteArray pictureFileBytes(const QImage& image, const QString& fileName);
// Plain text as a text file: UTF-8, lines ended by CR LF, one line break after the text.
QByteArray textFileBytes(const QString& text);

// Writes bytes to fileName through a temporary file renamed over it, so an existing file is
// either replaced whole or left as it was. Returns the error text; empty on success.
QString writeFileAtomically(const QString& fileName, const QByteArray& bytes);

struct MergeSource {
    QString clipKey;
    QString type; // the list's type name; pictures are skipped
};

// MergeSelectedClips' text: for each clip in order that is not a bitmap and whose data
// ClipData holds, a line break (CR LF) and its plain text. editCache ends holding that text in
// the uniform font (family, size, black, no style), in rich mode.
QString mergeClips(qdb::TQDB& clipData, const std::vector<MergeSource>& clips, EditCache& editCache,
                   const QString& family, int pointSize);

} // namespace scrapwell
