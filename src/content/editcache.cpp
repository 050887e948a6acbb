#include "content/editcache.h"

#include "content/rtfreader.h"
#include "content/rtfwriter.h"
#include "content/showntext.h"
#include "model/cliptype.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace scrapwell {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

EditCache::EditCache() : doc_(std::make_unique<QTextDocument>()) {
    doc_->setUndoRedoEnabled(false);
    resetDocument();
}

EditCache::~EditCache() = default;

void EditCache::setDefaultFont(const QString& family, qreal pointSize, const QColor& color) {
    fontFamily_ = family;
    fontSize_ = pointSize > 0 ? pointSize : 10;
    color_ = color;
    // A pending document gets the default font when it is built.
    if (docPending_)
        return;
    QFont font(fontFamily_);
    font.setPointSizeF(fontSize_);
    doc_->setDefaultFont(font);
}

void EditCache::resetDocument() {
    doc_->clear();
    QFont font(fontFamily_);
    font.setPointSizeF(fontSize_);
    doc_->setDefaultFont(font);
}

void EditCache::dropPlain() {
    plainValid_ = false;
    plain_.clear();
    plainRtf_.clear();
}

void EditCache::setText(const QString& text) {
    if (!docPending_)
        doc_->clear(); // the old content is not kept meanwhile
    plain_ = text;
    plain_.replace(kCrLf, QStringLiteral("\n"));
    plain_.replace(u'\r', u'\n');
    plainFamily_ = fontFamily_;
    plainSize_ = fontSize_;
    plainColor_ = color_;
    plainRtf_.clear();
    plainValid_ = true;
    docPending_ = true;
}

void EditCache::buildDocument() const {
    if (!docPending_)
        return;
    docPending_ = false;
    const_cast<EditCache*>(this)->resetDocument();
    QTextCharFormat fmt;
    fmt.setFontFamilies({plainFamily_});
    fmt.setFontPointSize(plainSize_);
    fmt.setForeground(plainColor_);
    QTextCursor cursor(doc_.get());
    cursor.setBlockCharFormat(fmt);
    cursor.setCharFormat(fmt);
    cursor.insertText(plain_, fmt);
}

QTextDocument& EditCache::document() {
    buildDocument();
    dropPlain();
    return *doc_;
}

const QTextDocument& EditCache::document() const {
    buildDocument();
    return *doc_;
}

void EditCache::setPlainText(const QString& text, const QString& family, qreal pointSize,
                             const QColor& color) {
    setDefaultFont(family, pointSize, color);
    setText(text);
}

void EditCache::clear() {
    docPending_ = false;
    dropPlain();
    resetDocument();
}

bool EditCache::pasteRichText(const QByteArray& rtf) {
    return load(rtf);
}

bool EditCache::load(const QByteArray& data) {
    clear();
    if (readRtf(data, *doc_))
        return true;
    setText(decodeStoredPlainText(data));
    return false;
}

QString EditCache::plainText() const {
    if (plainValid_) {
        // As the document gives it back: paragraph ends and line separators become CR LF,
        // object replacement characters are left out.
        QString out;
        out.reserve(plain_.size() + plain_.size() / 16 + 16);
        const QChar* p = plain_.constData();
        const QChar* const end = p + plain_.size();
        const QChar* run = p;
        for (; p != end; ++p) {
            const char16_t c = p->unicode();
            if (c >= 0x20 && c < 0x2028)
                continue;
            const bool lineEnd = c == u'\n' || c == QChar::LineSeparator ||
                                 c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1;
            if (!lineEnd && c != QChar::ObjectReplacementCharacter)
                continue;
            out.append(run, p - run);
            if (lineEnd)
                out += kCrLf;
            run = p + 1;
        }
        out.append(run, end - run);
        return out;
    }
    QString out;
    QTextTable* prevTable = nullptr;
    QTextTableCell prevCell;
    bool first = true;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        if (isTableLeadBlock(b))
            continue;
        QTextTable* table = QTextCursor(b).currentTable();
        QTextTableCell cell = table ? table->cellAt(b.position()) : QTextTableCell();
        if (!first) {
            bool nextCell = table && table == prevTable && cell.row() == prevCell.row() &&
                            cell.column() != prevCell.column();
            out += nextCell ? QStringLiteral("\t") : kCrLf;
        }
        first = false;
        prevTable = table;
        prevCell = cell;
        for (QChar c : b.text()) {
            if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                out += kCrLf;
            else if (c != QChar::ObjectReplacementCharacter)
                out += c;
        }
    }
    return out;
}

QStringList EditCache::lines() const {
    QString text = plainText();
    if (text.isEmpty())
        return {};
    if (text.endsWith(kCrLf))
        text.chop(2);
    return text.split(kCrLf);
}

QByteArray EditCache::serialise() const {
    return mode_ == Mode::Rich ? rtf() : plainText().toUtf8();
}

qsizetype EditCache::size() const {
    return serialise().size();
}

QByteArray EditCache::rtf() const {
    if (!plainValid_)
        return writeRtf(*doc_);
    if (plainRtf_.isEmpty()) {
        if (plainFamily_.isEmpty() || !plainColor_.isValid())
            plainRtf_ = writeRtf(document()); // the font comes from the system
        else
            plainRtf_ = writePlainTextRtf(plain_, plainFamily_, plainSize_, plainColor_);
    }
    return plainRtf_;
}

QString EditCache::html() const {
    return document().toHtml();
}

QByteArray EditCache::clipboardRtf() const {
    if (!plainValid_ || plainFamily_.isEmpty() || !plainColor_.isValid())
        return writeClipboardRtf(document());
    QStringView text = plain_;
    if (!text.isEmpty() && endsParagraph(text.back().unicode()))
        text.chop(1);
    return writePlainTextRtf(text, plainFamily_, plainSize_, plainColor_);
}

QString EditCache::clipboardHtml() const {
    const QTextDocument& doc = document();
    const QTextBlock last = doc.lastBlock();
    // The exporter itself leaves out an empty paragraph after a table.
    if (last.length() > 1 || last == doc.firstBlock() ||
        QTextCursor(last.previous()).currentTable())
        return doc.toHtml();
    std::unique_ptr<QTextDocument> copy(doc.clone());
    QTextCursor end(copy.get());
    end.movePosition(QTextCursor::End);
    end.deletePreviousChar();
    return copy->toHtml();
}

std::unique_ptr<QMimeData> EditCache::createMimeData() const {
    auto mime = std::make_unique<QMimeData>();
    QString text = plainText();
    text.replace(kCrLf, QStringLiteral("\n"));
    mime->setText(text);
    // The rich forms end where the text does: a final line break starts no paragraph there.
    mime->setHtml(clipboardHtml());
    const QByteArray r = clipboardRtf();
    for (const QString& format : kMimeRtf)
        mime->setData(format, r);
    return mime;
}

} // namespace scrapwell
