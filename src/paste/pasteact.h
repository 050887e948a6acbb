#pragma once
// The paste act shared by the rule paste of the capture, Magic Paste, the Paste Picker and
// the clip hotkeys: make the target active, release our paste hotkey, type the paste keys
// (Shift+Insert for a terminal, Ctrl+V otherwise), take the hotkey back.

#include "platform/clipboardwriter.h"
#include "platform/desktopinput.h"
#include "platform/desktopwindows.h"
#include "platform/windowhandle.h"

#include <QByteArray>
#include <optional>

namespace scrapwell {

// Holds the Paste Picker's hotkey, which would hear the typed paste keys.
class PasteHotkeyHolder {
public:
    virtual ~PasteHotkeyHolder() = default;
    // false releases the hotkey, true registers it again.
    virtual void setPastePickerHotKeyActive(bool active) = 0;
};

struct PasteRequest {
    // Made active first when given; without one the keys go to whatever window is in front.
    std::optional<WindowHandle> target;
    // Keys typed before the paste keys ("\xFF" lets go of an Alt still held).
    QByteArray prefix;
    // Nothing is typed when this window is in front after the activation.
    WindowHandle refused = kNoWindow;
};

class PasteAct {
public:
    // writer may be null: a terminal is then not lent the clipboard's text as its selection.
    PasteAct(DesktopInput& input, DesktopWindows& windows, PasteHotkeyHolder& hotkey,
             ClipboardWriter* writer)
        : input_(input), windows_(windows), hotkey_(hotkey), writer_(writer) {}

    // The keys are those of the window that receives them: the one in front after the
    // activation (the target when the desktop names none). False when nothing was typed. An
    // error of the typing passes on once the hotkey is back.
    bool paste(const PasteRequest& request);

private:
    DesktopInput& input_;
    DesktopWindows& windows_;
    PasteHotkeyHolder& hotkey_;
    ClipboardWriter* writer_;
};

} // namespace scrapwell
