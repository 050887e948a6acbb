#include "platform/keysyms.h"

#include <X11/keysym.h>

namespace scrapwell {

quint32 namedKeySym(NamedKey key) {
    switch (key) {
    case NamedKey::Home:
        return XK_Home;
    case NamedKey::End:
        return XK_End;
    case NamedKey::Up:
        return XK_Up;
    case NamedKey::Down:
        return XK_Down;
    case NamedKey::Left:
        return XK_Left;
    case NamedKey::Right:
        return XK_Right;
    case NamedKey::PageUp:
        return XK_Page_Up;
    case NamedKey::PageDown:
        return XK_Page_Down;
    case NamedKey::Insert:
        return XK_Insert;
    case NamedKey::Delete:
        return XK_Delete;
    case NamedKey::Backspace:
        return XK_BackSpace;
    case NamedKey::Tab:
        return XK_Tab;
    case NamedKey::Clear:
        return XK_Clear;
    case NamedKey::Return:
        return XK_Return;
    case NamedKey::Pause:
        return XK_Pause;
    case NamedKey::CapsLock:
        return XK_Caps_Lock;
    case NamedKey::Escape:
        return XK_Escape;
    case NamedKey::ShiftKey:
        return XK_Shift_L;
    case NamedKey::CtrlKey:
        return XK_Control_L;
    case NamedKey::AltKey:
        return XK_Alt_L;
    default:
        return XK_F1 + (int(key) - int(NamedKey::F1));
    }
}

quint32 modifierKeySym(KeyModifier modifier) {
    switch (modifier) {
    case KeyModifier::Shift:
        return XK_Shift_L;
    case KeyModifier::Ctrl:
        return XK_Control_L;
    case KeyModifier::Alt:
        return XK_Alt_L;
    }
    return 0;
}

// Latin-1 characters are their own keysyms; the rest of Unicode is 0x01000000 + code point.
quint32 characterKeySym(char32_t c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return quint32(c);
    if (c == U'\n' || c == U'\r')
        return XK_Return;
    if (c == U'\t')
        return XK_Tab;
    return quint32(0x01000000 + c);
}

} // namespace scrapwell
