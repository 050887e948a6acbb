#pragma once
// TfrmPreview: the Paste Picker's preview of a clip, a small window kept on top that shows a
// picture in Image1 or a text in the read-only RichEdit1, one of them at a time.

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class QTextEdit;

namespace scrapwell {

class TfrmPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget* parent = nullptr);

    // Shows a clip of this stored type: a picture as a picture, any other type (a file clip
    // holds its names as text) as rich text when the data is RTF, else as plain text.
    void fill(const QString& type, const QByteArray& data);

    QScrollArea* imageBox = nullptr;
    QLabel* Image1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
};

} // namespace scrapwell
