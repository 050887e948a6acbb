#include "model/textfield.h"

namespace scrapwell {

namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the C1 controls, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t cp1252(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : char16_t(byte);
}

// Length of the valid UTF-8 sequence starting at i, or 0 when there is none.
qsizetype validSequenceLength(QByteArrayView bytes, qsizetype i, char32_t& codePoint) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        const unsigned char c = at(i + k);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    return length;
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
