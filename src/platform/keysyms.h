#pragma once
// The keysyms of the key string's steps (keystring.h): the numbers X11 and xkbcommon share.

#include "platform/keystring.h"

#include <QtGlobal>

namespace scrapwell {

quint32 namedKeySym(NamedKey key);
quint32 modifierKeySym(KeyModifier modifier);
// Latin-1 characters are their own keysyms; the rest of Unicode is 0x01000000 + code point.
// Line breaks are Return, tabs Tab.
quint32 characterKeySym(char32_t c);

} // namespace scrapwell
