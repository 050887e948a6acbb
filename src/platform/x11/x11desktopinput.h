#pragma once
// Input into other programs on X11: windows activated through the window manager
// (_NET_ACTIVE_WINDOW, with a raise and XSetInputFocus when it does not comply) and keys typed
// through XTest in the current keyboard layout. Uses a connection of its own to $DISPLAY; on
// another platform it does nothing.

#include "platform/desktopinput.h"
#include "platform/keystring.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QPoint>
#include <optional>
#include <vector>

struct _XDisplay;

namespace scrapwell {

class X11DesktopInput : public DesktopInput {
public:
    X11DesktopInput();
    ~X11DesktopInput() override;
    X11DesktopInput(const X11DesktopInput&) = delete;
    X11DesktopInput& operator=(const X11DesktopInput&) = delete;

    // There is an X server with the XTest extension.
    bool connected() const { return display_ != nullptr; }

    // The caret is where the program in front shows its text caret, as its accessibility
    // (AT-SPI) tells; the pointer position where it does not tell in time.
    void MakeWindowActive(WindowHandle window, QPoint* caret) override;
    void TypeKeys(const QByteArray& keys) override;

    // How long the window manager is given to activate a window before the focus is set
    // directly.
    void setActivationWaitMs(int ms) { activationWaitMs_ = ms; }
    // How long the accessibility bus is given to tell the caret; 0: not asked.
    void setCaretWaitMs(int ms) { caretWaitMs_ = ms; }

private:
    struct KeyStroke {
        unsigned keycode = 0;
        bool shift = false;
        bool level3 = false;
    };
    // Reads the events of the connection, keeping the keyboard mapping up to date.
    void takeEvents();
    // Reads events until the root window's property changes; false when the deadline passes
    // first.
    bool waitForRootProperty(unsigned long property, const QDeadlineTimer& deadline);
    void findSpareKeys();
    unsigned long serverTime();
    unsigned long activeWindow();
    std::optional<QPoint> caretOfActiveWindow();
    unsigned long clientWindow(unsigned long window);
    bool hasWindowManager();
    bool findKey(unsigned long keysym, KeyStroke* stroke);
    bool strokeForCharacter(char32_t character, KeyStroke* stroke);
    void tap(unsigned keycode);
    void press(unsigned keycode, bool down);
    void restoreSpareKeys();

    _XDisplay* display_ = nullptr;
    unsigned long root_ = 0;
    unsigned long timeWindow_ = 0;
    int activationWaitMs_ = 1000;
    int caretWaitMs_ = 250;
    // Keycodes without symbols, lent to characters the layout lacks while one TypeKeys runs.
    std::vector<unsigned> spareKeys_;
    QHash<char32_t, unsigned> lent_;
};

} // namespace scrapwell
