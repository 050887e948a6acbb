/*
 * Performs one paste: activates the target, gives up if the refused window is in front, then types
 * the keys for the receiving window's class with the Paste Picker's hotkey released.
 */
#include "paste/pasteact.h"

#include "platform/pastekeys.h"

namespace scrapwell {

bool PasteAct::paste(const PasteRequest& request) {
    if (request.target)
        input_.MakeWindowActive(*request.target, nullptr);
    const WindowHandle front = windows_.foregroundWindow();
    if (request.refused != kNoWindow && front == request.refused)
        return false;
    // With no window in front, the target's class chooses the keys.
    const QString windowClass =
        windows_.windowClass(front != kNoWindow ? front : request.target.value_or(kNoWindow));
    hotkey_.setPastePickerHotKeyActive(false);
    // The hotkey comes back however the typing ends.
    struct TakeBack {
        PasteHotkeyHolder& hotkey;
        ~TakeBack() { hotkey.setPastePickerHotKeyActive(true); }
    } takeBack{hotkey_};
    typePasteKeys(input_, writer_, windowClass, request.prefix);
    return true;
}

} // namespace scrapwell
