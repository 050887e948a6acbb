#include "content/editcache.h"

#include "content/rtfreader.h"
#include "content/rtfwriter.h"
#include "content/showntext.h"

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

void EditCache::setText(const QString& text) {
    resetDocument();
    QString t = text;
    t.replace(kCrLf, QStringLiteral("\n"));
    t.replace(u'\r', u'\n');

    QTextCharFormat fmt;
    fmt.setFontFamilies({fontFamily_});
    fmt.setFontPointSize(fontSize_);
    fmt.setForeground(color_);
    QTextCursor cursor(doc_.get());
    cursor.setBlockCharFormat(fmt);
    cursor.setCharFormat(fmt);
    cursor.insertText(t, fmt);
}

void EditCache::setPlainText(const QString& text, const QString& family, qreal pointSize,
                             const QColor& color) {
    setDefaultFont(family, pointSize, color);
    setText(text);
}

void EditCache::clear() {
    resetDocument();
}

bool EditCache::pasteRichText(const QByteArray& rtf) {
    return load(rtf);
}

bool EditCache::load(const QByteArray& data) {
    resetDocument();
    if (readRtf(data, *doc_))
        return true;
    setText(decodeStoredPlainText(data));
    return false;
}

QString EditCache::plainText() const {
    QString out;
    QTextTable* prevTable = nullptr;
    QTextTableCell prevCell;
    bool first = true;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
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
    return mode_ == Mode::Rich ? writeRtf(*doc_) : plainText().toUtf8();
}

qsizetype EditCache::size() const {
    return serialise().size();
}

QByteArray EditCache::rtf() const {
    return writeRtf(*doc_);
}

QString EditCache::html() const {
    return doc_->toHtml();
}

std::unique_ptr<QMimeData> EditCache::createMimeData() const {
    auto mime = std::make_unique<QMimeData>();
    QString text = plainText();
    text.replace(kCrLf, QStringLiteral("\n"));
    mime->setText(text);
    mime->setHtml(html());
    QByteArray r = rtf();
    mime->setData(QStringLiteral("text/rtf"), r);
    mime->setData(QStringLiteral("application/rtf"), r);
    return mime;
}

} // namespace scrapwell
