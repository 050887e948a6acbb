#pragma once
// The main window's commands that turn clips into files and new clips: "Save &As ...",
// "&Merge Clips" to a new clip or a file, "&Export Category List". The decisions are in
// clipfiles and listexport; this joins them to the window through its ClipOutputHost.

#include <QObject>
#include <QString>

namespace scrapwell {

class ClipOutputHost;
class UserMessages;

class ClipOutputCommands : public QObject {
    Q_OBJECT
public:
    ClipOutputCommands(ClipOutputHost& host, UserMessages& messages, QObject* parent = nullptr);

    // The shown clip: the picture as BMP or JPEG, the text as RTF or plain text.
    void SaveAsClick();
    void MergeSelectedClips(bool toFile);
    void ExportListClick();

private:
    // Writes the file whole; a failure is reported. Returns whether it was written.
    bool writeFile(const QString& fileName, const QByteArray& bytes);

    ClipOutputHost& host_;
    UserMessages& messages_;
};

} // namespace scrapwell
