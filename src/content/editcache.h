#pragma once
// The hidden rich-text buffer every text-like clip passes through: clipboard text and rich
// text go in, the stored document, the plain text and the clipboard formats come out.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>

class QMimeData;
class QTextDocument;

namespace scrapwell {

class EditCache {
public:
    // Rich: serialise() gives an RTF document. Plain: it gives the bare text, UTF-8 encoded
    // with lines ended by CR LF. The mode changes only the serialisation, never the content.
    enum class Mode { Plain, Rich };

    EditCache();
    ~EditCache();
    EditCache(const EditCache&) = delete;
    EditCache& operator=(const EditCache&) = delete;

    Mode mode() const { return mode_; }
    void setMode(Mode mode) { mode_ = mode; }
    bool isRichMode() const { return mode_ == Mode::Rich; }

    // Font, size in points and colour of text given as plain text; starts as Arial 10 black.
    void setDefaultFont(const QString& family, qreal pointSize, const QColor& color = Qt::black);
    QString defaultFontFamily() const { return fontFamily_; }
    qreal defaultFontSize() const { return fontSize_; }
    QColor defaultColor() const { return color_; }

    // Replaces the whole content by text in the default font, without styles; CR LF, CR and
    // LF all end lines. Keeps the mode.
    void setText(const QString& text);
    // Sets the default font, then the text.
    void setPlainText(const QString& text, const QString& family, qreal pointSize,
                      const QColor& color = Qt::black);
    void clear();

    // Replaces the content by the clipboard's rich text. Data that is not RTF is taken as
    // plain text, as a rich-text editor does; returns whether it was RTF.
    bool pasteRichText(const QByteArray& rtf);
    // Loads a stored document: RTF when the bytes start like one, else plain text (UTF-8, or
    // Windows-1252 when the bytes are not valid UTF-8, up to the first NUL). Returns whether
    // it was RTF.
    bool load(const QByteArray& data);

    // The text with lines ended by CR LF; table cells of a row are separated by a TAB and
    // pictures are left out.
    QString plainText() const;
    // The lines of plainText(); a final line break does not start another line.
    QStringList lines() const;

    QByteArray serialise() const;
    // Byte length of serialise().
    qsizetype size() const;

    // The content as RTF and HTML, whatever the mode.
    QByteArray rtf() const;
    QString html() const;
    // The whole content as the clipboard gets it: plain text (lines ended by LF, as Linux
    // applications expect), RTF and HTML. The rich forms leave out a last empty paragraph, the
    // one a final line break of the text starts.
    std::unique_ptr<QMimeData> createMimeData() const;

    // Builds the document of text given by setText first. The document may change through
    // the mutable reference, so from then on the content is read from the document.
    QTextDocument& document();
    const QTextDocument& document() const;

private:
    QByteArray clipboardRtf() const;
    QString clipboardHtml() const;
    void resetDocument();
    void buildDocument() const;
    void dropPlain();

    std::unique_ptr<QTextDocument> doc_;
    // Text given by setText (lines ended by LF) and its font: plain text is stored and named
    // without a document, which is built only when someone asks for it.
    bool plainValid_ = false;
    mutable bool docPending_ = false; // the document does not hold plain_ yet
    QString plain_;
    QString plainFamily_;
    qreal plainSize_ = 10;
    QColor plainColor_;
    mutable QByteArray plainRtf_; // writeRtf of the content, once asked for
    Mode mode_ = Mode::Plain;
    QString fontFamily_ = QStringLiteral("Arial");
    qreal fontSize_ = 10;
    QColor color_ = Qt::black;
};

} // namespace scrapwell
