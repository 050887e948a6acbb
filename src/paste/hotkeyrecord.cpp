/*
 * Encodes the fixed-width hotkey record and translates hotkey texts between three forms: the
 * stored text, the dialog's modifier and key entries, and the modifier bits and virtual key
 * registered with the desktop. parseClipHotkeyText decides what a text means. hotkeyChoiceOf
 * checks a text with it before reading entries off its characters, and hotkeyTextOf builds texts
 * it accepts.
 */
#include "paste/hotkeyrecord.h"

#include "model/textfield.h"
#include "platform/globalhotkeys.h"

namespace scrapwell {

namespace {

// Modifiers of the digits 1-6, in the order of the dialog's modifier list.
constexpr unsigned kDigitModifiers[6] = {
    kHotkeyControl | kHotkeyAlt,
    kHotkeyShift | kHotkeyAlt,
    kHotkeyControl | kHotkeyShift,
    kHotkeyAlt,
    kHotkeyControl,
    kHotkeyShift,
};

// F2-F12 follow F1 in order: "F5" gives 112 + 5 - 1 = 116, with no modifiers.
constexpr unsigned kVirtualKeyF1 = 112;

// The virtual key of a key character: A-Z and 0-9 are their own codes on every layout.
std::optional<unsigned> keyOf(QChar c) {
    const char16_t u = c.toUpper().unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return unsigned(u);
    return std::nullopt;
}

// n of "F" + n for n = 1 ... 12; 0 otherwise.
int functionKeyOf(const QString& text) {
    // Two or three characters span "F1" to "F12"; the F may be lower case.
    if (text.size() < 2 || text.size() > 3 || text[0].toUpper() != u'F')
        return 0;
    bool ok = false;
    const int n = text.mid(1).toInt(&ok);
    // No sign, no leading zero: "F01" and "F+1" are no function keys.
    if (!ok || !text[1].isDigit() || text[1] == u'0' || n < 1 || n > 12)
        return 0;
    return n;
}

} // namespace

QByteArray encodeHotkeyRecord(const HotkeyRecord& record) {
    QByteArray bytes = fixedWidthField(record.text, kHotkeyTextWidth);
    // The flags follow the 50 text bytes as '1' or '0', giving the 52-byte record.
    bytes.append(record.paste ? '1' : '0');
    bytes.append(record.typeKeys ? '1' : '0');
    return bytes;
}

HotkeyRecord decodeHotkeyRecord(QByteArrayView bytes) {
    HotkeyRecord record;
    record.text = readFixedWidthField(bytes, 0, kHotkeyTextWidth);
    record.paste = bytes.size() > kHotkeyTextWidth && bytes[kHotkeyTextWidth] == '1';
    record.typeKeys = bytes.size() > kHotkeyTextWidth + 1 && bytes[kHotkeyTextWidth + 1] == '1';
    return record;
}

std::optional<ClipHotkeyCombination> parseClipHotkeyText(const QString& text) {
    if (const int n = functionKeyOf(text))
        return ClipHotkeyCombination{0, kVirtualKeyF1 + unsigned(n) - 1};
    if (text.size() == 1) {
        if (const auto key = keyOf(text[0]))
            return ClipHotkeyCombination{kDigitModifiers[0], *key};
        return std::nullopt;
    }
    if (text.size() != 2)
        return std::nullopt;
    // "37" gives digit 3, so kDigitModifiers[2], Ctrl+Shift, with key '7'; a non-digit first
    // character falls outside 1-6.
    const int digit = text[0].unicode() - u'0';
    const auto key = keyOf(text[1]);
    if (digit < 1 || digit > 6 || !key)
        return std::nullopt;
    return ClipHotkeyCombination{kDigitModifiers[digit - 1], *key};
}

const QStringList& hotkeyModifierEntries() {
    static const QStringList entries = [] {
        QStringList list{QStringLiteral("CTRL-ALT"),   QStringLiteral("SHIFT-ALT"),
                         QStringLiteral("CTRL-SHIFT"), QStringLiteral("ALT"),
                         QStringLiteral("CTRL"),       QStringLiteral("SHIFT")};
        // Function keys follow the six modifier entries, so "F1" is entry kFirstFunctionKeyEntry,
        // 6.
        for (int n = 1; n <= 12; ++n)
            list.append(QStringLiteral("F") + QString::number(n));
        return list;
    }();
    return entries;
}

const QStringList& hotkeyKeyEntries() {
    static const QStringList entries = [] {
        QStringList list;
        // Letters first, then digits: "0" is entry 26, as hotkeyChoiceOf assumes.
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            list.append(QString(QChar(c)));
        for (char16_t c = u'0'; c <= u'9'; ++c)
            list.append(QString(QChar(c)));
        return list;
    }();
    return entries;
}

std::optional<QString> hotkeyTextOf(const HotkeyChoice& choice) {
    const QStringList& modifiers = hotkeyModifierEntries();
    if (choice.modifier < 0 || choice.modifier >= modifiers.size())
        return std::nullopt;
    if (!needsKey(choice.modifier))
        return modifiers[choice.modifier];
    if (choice.key < 0 || choice.key >= hotkeyKeyEntries().size())
        return std::nullopt;
    // CTRL-SHIFT (entry 2) with "7" (entry 33) gives "3" + "7" = "37".
    return QString::number(choice.modifier + 1) + hotkeyKeyEntries()[choice.key];
}

std::optional<HotkeyChoice> hotkeyChoiceOf(const QString& text) {
    // Only texts of the three shapes parseClipHotkeyText accepts reach the character arithmetic
    // below.
    if (!parseClipHotkeyText(text))
        return std::nullopt;
    if (const int n = functionKeyOf(text))
        return HotkeyChoice{kFirstFunctionKeyEntry + n - 1, -1};
    // A single key character is Ctrl+Alt.
    const int modifier = text.size() == 1 ? 0 : text[0].unicode() - u'0' - 1;
    const QChar c = text.back().toUpper();
    // Inverts hotkeyKeyEntries: 'A'-'Z' to 0-25 and '0'-'9' to 26-35, letters upper-cased first.
    const int key = c.isDigit() ? 26 + (c.unicode() - u'0') : c.unicode() - u'A';
    return HotkeyChoice{modifier, key};
}

} // namespace scrapwell
