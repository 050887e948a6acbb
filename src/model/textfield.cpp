#include "model/textfield.h"

#include "store/encoding.h"

#include <string_view>

namespace scrapwell {

namespace {

char16_t cp1252(unsigned char byte) {
    return encoding::windows1252ToUnicode(byte);
}

// Length of the valid UTF-8 sequence starting at i, or 0 when there is none.
qsizetype validSequenceLength(QByteArrayView bytes, qsizetype i, char32_t& codePoint) {
    return static_cast<qsizetype>(
        encoding::decodeUtf8(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())),
                             static_cast<std::size_t>(i), codePoint));
}

} // namespace

QByteArray cutUtf8(QByteArrayView bytes, qsizetype maxBytes) {
    if (maxBytes <= 0)
        return {};
    if (bytes.size() <= maxBytes)
        return bytes.toByteArray();
    qsizetype end = maxBytes;
    // Back up over continuation bytes to the lead byte of the sequence that straddles the cut;
    // keep it only when it ends exactly at the cut.
    qsizetype lead = end;
    while (lead > 0 && lead > end - 4 && (static_cast<unsigned char>(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < end) {
        char32_t cp = 0;
        const qsizetype length = validSequenceLength(bytes, lead, cp);
        if (length > 0 && lead + length > end)
            end = lead;
    }
    return bytes.first(end).toByteArray();
}

QByteArray fixedWidthField(const QString& text, qsizetype width) {
    QByteArray field = cutUtf8(text.toUtf8(), width);
    field.append(width - field.size(), ' ');
    return field;
}

QString decodeStoredText(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const qsizetype length = validSequenceLength(bytes, i, cp);
        if (length == 0) {
            text.append(QChar(cp1252(static_cast<unsigned char>(bytes[i]))));
            ++i;
            continue;
        }
        if (cp > 0xFFFF) {
            const char32_t ucs4[1] = {cp};
            text.append(QString::fromUcs4(ucs4, 1));
        } else {
            text.append(QChar(static_cast<char16_t>(cp)));
        }
        i += length;
    }
    return text;
}

QString trimStored(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString readFixedWidthField(QByteArrayView record, qsizetype offset, qsizetype width) {
    if (offset >= record.size())
        return {};
    return trimStored(decodeStoredText(record.sliced(offset, qMin(width, record.size() - offset))));
}

} // namespace scrapwell
