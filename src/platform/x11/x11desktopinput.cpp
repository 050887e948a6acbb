#include "platform/x11/x11desktopinput.h"

#include "platform/keysyms.h"
#include "platform/x11/atspicaret.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cerrno>
#include <poll.h>

namespace scrapwell {

namespace {

// Other programs' windows may go away at any moment: their errors are not fatal here.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

class QuietErrors {
public:
    explicit QuietErrors(Display* d) : display_(d) {
        XSync(display_, False);
        previous_ = XSetErrorHandler(ignoreErrors);
    }
    ~QuietErrors() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }

private:
    Display* display_;
    XErrorHandler previous_;
};

Atom atom(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

unsigned long windowProperty(Display* d, Window w, Atom property, Atom type, bool* found) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    *found = false;
    if (XGetWindowProperty(d, w, property, 0, 1, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data && count > 0 && format == 32) {
        value = reinterpret_cast<unsigned long*>(data)[0];
        *found = true;
    }
    if (data)
        XFree(data);
    return value;
}

} // namespace

X11DesktopInput::X11DesktopInput() {
    // A GUI application on another platform has no X server to type into.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        return;
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    root_ = DefaultRootWindow(display_);
    // An unmapped window whose property changes tell the server's time.
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    timeWindow_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                CWEventMask, &attributes);
}

X11DesktopInput::~X11DesktopInput() {
    if (!display_)
        return;
    restoreSpareKeys();
    XDestroyWindow(display_, timeWindow_);
    XCloseDisplay(display_);
}

void X11DesktopInput::takeEvents() {
    // Only layout changes matter here; the property changes of the time window were waited
    // for where they were made.
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
    }
}

bool X11DesktopInput::waitForRootProperty(unsigned long property, const QDeadlineTimer& deadline) {
    for (;;) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
            else if (event.type == PropertyNotify && event.xproperty.window == root_ &&
                     event.xproperty.atom == property)
                return true;
        }
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return false;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        if (poll(&connection, 1, int(remaining)) < 0 && errno != EINTR)
            return false;
    }
}

void X11DesktopInput::findSpareKeys() {
    spareKeys_.clear();
    int minKey = 0, maxKey = 0, perKey = 0;
    XDisplayKeycodes(display_, &minKey, &maxKey);
    KeySym* map = XGetKeyboardMapping(display_, KeyCode(minKey), maxKey - minKey + 1, &perKey);
    if (!map)
        return;
    // From the top, where layouts leave codes unused; a few are enough for one string and the
    // rest stay free for other programs.
    for (int k = maxKey; k >= minKey && spareKeys_.size() < 8; --k) {
        bool empty = true;
        for (int i = 0; i < perKey; ++i)
            empty = empty && map[(k - minKey) * perKey + i] == NoSymbol;
        if (empty)
            spareKeys_.push_back(unsigned(k));
    }
    XFree(map);
}

unsigned long X11DesktopInput::serverTime() {
    const Atom property = atom(display_, "_SCRAPWELL_TIME");
    XChangeProperty(display_, timeWindow_, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display_, timeWindow_, PropertyChangeMask, &event);
    return event.xproperty.time;
}

bool X11DesktopInput::hasWindowManager() {
    bool found = false;
    const unsigned long check = windowProperty(
        display_, root_, atom(display_, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, &found);
    return found && check != 0;
}

std::optional<QPoint> X11DesktopInput::caretOfActiveWindow() {
    const unsigned long active = activeWindow();
    if (!active || caretWaitMs_ <= 0)
        return std::nullopt;
    bool found = false;
    const unsigned long pid = windowProperty(display_, Window(active),
                                             atom(display_, "_NET_WM_PID"), XA_CARDINAL, &found);
    // This process cannot answer the bus while it waits for the answer.
    if (!found || pid == 0 || qint64(pid) == QCoreApplication::applicationPid())
        return std::nullopt;
    return atspiCaretOfProcess(qint64(pid), caretWaitMs_);
}

unsigned long X11DesktopInput::activeWindow() {
    bool found = false;
    const unsigned long active =
        windowProperty(display_, root_, atom(display_, "_NET_ACTIVE_WINDOW"), XA_WINDOW, &found);
    return found ? active : 0;
}

// The managed window (the one with WM_STATE) at or above window; window itself when none is.
unsigned long X11DesktopInput::clientWindow(unsigned long window) {
    const Atom wmState = atom(display_, "WM_STATE");
    Window current = window;
    for (int depth = 0; depth < 32 && current && current != root_; ++depth) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool has =
            XGetWindowProperty(display_, current, wmState, 0, 0, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            type != None;
        if (data)
            XFree(data);
        if (has)
            return current;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(display_, current, &rootReturn, &parent, &children, &n))
            break;
        if (children)
            XFree(children);
        current = parent;
    }
    return window;
}

void X11DesktopInput::MakeWindowActive(WindowHandle window, QPoint* caret) {
    if (!display_ || window == kNoWindow || window > 0xFFFFFFFFu)
        return;
    takeEvents();
    QuietErrors quiet(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, Window(window), &attributes))
        return;

    if (caret) {
        if (const std::optional<QPoint> text = caretOfActiveWindow())
            *caret = *text;
        else {
            Window rootReturn = 0, child = 0;
            int x = 0, y = 0, wx = 0, wy = 0;
            unsigned int mask = 0;
            if (XQueryPointer(display_, root_, &rootReturn, &child, &x, &y, &wx, &wy, &mask))
                *caret = QPoint(x, y);
        }
    }

    const Window client = Window(clientWindow(Window(window)));
    const unsigned long time = serverTime();
    if (hasWindowManager()) {
        // A pager's request (source 2): the window manager honours it even for a window
        // that is minimised, which it restores.
        // Selected before the request goes out, so the window manager's answer cannot slip by.
        const Atom activeAtom = atom(display_, "_NET_ACTIVE_WINDOW");
        XSelectInput(display_, root_, PropertyChangeMask);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = client;
        event.xclient.message_type = activeAtom;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = long(time);
        event.xclient.data.l[2] = long(activeWindow());
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display_);
        const QDeadlineTimer deadline(activationWaitMs_);
        bool active = activeWindow() == client;
        while (!active && waitForRootProperty(activeAtom, deadline))
            active = activeWindow() == client;
        XSelectInput(display_, root_, NoEventMask);
        if (active)
            return;
    }
    // No window manager, or one that did not comply.
    XMapRaised(display_, client);
    XSync(display_, False);
    XGetWindowAttributes(display_, client, &attributes);
    if (attributes.map_state == IsViewable)
        XSetInputFocus(display_, client, RevertToParent, time);
    XFlush(display_);
}

bool X11DesktopInput::findKey(unsigned long keysym, KeyStroke* stroke) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (!code)
        return false;
    // Group 1 only: levels 1 and 2, then 3 and 4 (AltGr).
    for (int index = 0; index < 4; ++index) {
        if (XkbKeycodeToKeysym(display_, code, 0, index) == keysym) {
            stroke->keycode = code;
            stroke->shift = (index % 2) == 1;
            stroke->level3 = index >= 2;
            return true;
        }
    }
    return false;
}

bool X11DesktopInput::strokeForCharacter(char32_t character, KeyStroke* stroke) {
    const KeySym keysym = characterKeySym(character);
    if (findKey(keysym, stroke))
        return true;
    if (const auto it = lent_.constFind(character); it != lent_.constEnd()) {
        *stroke = {it.value(), false, false};
        return true;
    }
    if (lent_.size() >= qsizetype(spareKeys_.size()))
        return false;
    // No key has it: lend a keycode without symbols for as long as this string is typed.
    const unsigned code = spareKeys_[size_t(lent_.size())];
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(display_, int(code), 2, syms, 1);
    XSync(display_, False);
    lent_.insert(character, code);
    *stroke = {code, false, false};
    return true;
}

void X11DesktopInput::restoreSpareKeys() {
    if (lent_.isEmpty())
        return;
    // The target reads its keys after the mapping is given back only when it lags far
    // behind; a short wait lets it catch up.
    XSync(display_, False);
    QThread::msleep(50);
    for (const unsigned code : std::as_const(lent_)) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(display_, int(code), 1, &none, 1);
    }
    XSync(display_, False);
    lent_.clear();
}

void X11DesktopInput::press(unsigned keycode, bool down) {
    XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime);
}

void X11DesktopInput::tap(unsigned keycode) {
    press(keycode, true);
    press(keycode, false);
}

void X11DesktopInput::TypeKeys(const QByteArray& keys) {
    if (!display_)
        return;
    // The layout may have changed since the last string.
    takeEvents();
    findSpareKeys();
    const KeyCode shiftKey = XKeysymToKeycode(display_, XK_Shift_L);
    KeyCode level3Key = XKeysymToKeycode(display_, XK_ISO_Level3_Shift);
    if (!level3Key)
        level3Key = XKeysymToKeycode(display_, XK_Mode_switch);
    for (const KeyAction& action : decodeKeyString(keys)) {
        switch (action.kind) {
        case KeyAction::Kind::Press:
        case KeyAction::Kind::Release:
            if (const KeyCode code = XKeysymToKeycode(display_, modifierKeySym(action.modifier)))
                press(code, action.kind == KeyAction::Kind::Press);
            break;
        case KeyAction::Kind::Key:
            if (const KeyCode code = XKeysymToKeycode(display_, namedKeySym(action.key)))
                tap(code);
            break;
        case KeyAction::Kind::Character: {
            KeyStroke stroke;
            // A character no key gives and no spare key can take is left out.
            if (!strokeForCharacter(action.character, &stroke))
                break;
            const bool shift = action.impliedModifiers && stroke.shift && shiftKey;
            const bool level3 = action.impliedModifiers && stroke.level3 && level3Key;
            if (shift)
                press(shiftKey, true);
            if (level3)
                press(level3Key, true);
            tap(stroke.keycode);
            if (level3)
                press(level3Key, false);
            if (shift)
                press(shiftKey, false);
            break;
        }
        }
        XFlush(display_);
        processPendingEvents();
    }
    restoreSpareKeys();
    XFlush(display_);
}

} // namespace scrapwell
