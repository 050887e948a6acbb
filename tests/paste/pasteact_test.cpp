// The paste act against the scripted desktop: what is activated and typed, in which order, and
// the Paste Picker's hotkey released around the keys only, also when the typing fails.

#include "paste/pasteact.h"
#include "platform/fake/fakeclipboardwriter.h"
#include "platform/fake/fakedesktopinput.h"
#include "platform/fake/fakedesktopwindows.h"
#include "platform/fake/fakeglobalhotkeys.h"
#include "platform/keystring.h"

#include <QMimeData>
#include <gtest/gtest.h>
#include <stdexcept>

namespace scrapwell {
namespace {

using Call = FakeDesktopInput::Call;
constexpr WindowHandle kEditor = 1;
constexpr WindowHandle kTerminal = 2;
constexpr WindowHandle kMain = 3;
constexpr int kPickerId = 0xC001;
constexpr unsigned kVirtualKeyV = 'V';

// The window's side: the picker's hotkey on the fake desktop, each change logged with the
// number of input calls made before it.
struct PickerHotkey : PasteHotkeyHolder {
    PickerHotkey(FakeGlobalHotkeys& hotkeys, const FakeDesktopInput& input)
        : hotkeys(hotkeys), input(input) {
        hotkeys.registerHotKey(kPickerId, kHotkeyControl | kHotkeyAlt, kVirtualKeyV);
    }
    void setPastePickerHotKeyActive(bool active) override {
        steps.append(QString(active ? "take back" : "release") + " after " +
                     QString::number(input.calls().size()));
        if (active)
            hotkeys.registerHotKey(kPickerId, kHotkeyControl | kHotkeyAlt, kVirtualKeyV);
        else
            hotkeys.unregisterHotKey(kPickerId);
    }
    FakeGlobalHotkeys& hotkeys;
    const FakeDesktopInput& input;
    QStringList steps;
};

// Typing that fails after its first key.
class FailingInput : public FakeDesktopInput {
public:
    using FakeDesktopInput::FakeDesktopInput;
    void TypeKeys(const QByteArray& keys) override {
        FakeDesktopInput::TypeKeys(keys.left(1));
        throw std::runtime_error("the display went away");
    }
};

class PasteActTest : public ::testing::Test {
protected:
    PasteActTest() {
        windows.addWindow({kEditor, "Notes - Editor", "gedit", "Gedit"});
        windows.addWindow({kTerminal, "user@host: ~", "xterm", "xterm"});
        windows.addWindow({kMain, "Scrapwell", "scrapwell", "scrapwell"});
        auto text = std::make_unique<QMimeData>();
        text->setText(QStringLiteral("chosen clip"));
        writer.setMimeData(std::move(text));
        // The hotkey must be away whenever a key is typed.
        input.setPendingEventsHandler(
            [this] { registeredWhileTyping |= hotkeys.isRegistered(kPickerId); });
    }

    FakeDesktopWindows windows;
    FakeDesktopInput input{&windows};
    FakeGlobalHotkeys hotkeys;
    FakeClipboardWriter writer;
    PickerHotkey picker{hotkeys, input};
    bool registeredWhileTyping = false;
};

TEST_F(PasteActTest, ActivatesReleasesTypesAndTakesBack) {
    struct Case {
        const char* label;
        PasteRequest request;
        WindowHandle inFront;
        QList<Call> calls;
        QStringList steps;
        int lends; // texts lent to a terminal's selection
    };
    const QStringList around{"release after 1", "take back after 2"};
    const Case cases[] = {
        {"Ctrl+V into the target",
         {kEditor},
         kTerminal,
         {{Call::Kind::Activate, kEditor, {}}, {Call::Kind::Type, kEditor, kCtrlVKeys}},
         around,
         0},
        {"a terminal gets Shift+Insert with the clip as its selection",
         {kTerminal},
         kEditor,
         {{Call::Kind::Activate, kTerminal, {}}, {Call::Kind::Type, kTerminal, kShiftInsertKeys}},
         around,
         1},
        {"no target: into the window in front",
         {},
         kTerminal,
         {{Call::Kind::Type, kTerminal, kShiftInsertKeys}},
         {"release after 0", "take back after 1"},
         1},
        {"the prefix before the paste keys",
         {kEditor, "\xFF"},
         kMain,
         {{Call::Kind::Activate, kEditor, {}},
          {Call::Kind::Type, kEditor, QByteArray("\xFF") + kCtrlVKeys}},
         around,
         0},
        {"the refused window in front after the activation: nothing typed, hotkey kept",
         {kMain, "\xFF", kMain},
         kEditor,
         {{Call::Kind::Activate, kMain, {}}},
         {},
         0},
        {"the refused window not in front is no hindrance",
         {kEditor, {}, kMain},
         kMain,
         {{Call::Kind::Activate, kEditor, {}}, {Call::Kind::Type, kEditor, kCtrlVKeys}},
         around,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        windows.setForeground(c.inFront);
        input.clearCalls();
        picker.steps.clear();
        registeredWhileTyping = false;
        const qsizetype lendsBefore = writer.primaryLends().size();

        const bool typed = PasteAct(input, windows, picker, &writer).paste(c.request);

        EXPECT_EQ(typed, !c.steps.isEmpty());
        EXPECT_EQ(input.calls(), c.calls);
        EXPECT_EQ(picker.steps, c.steps);
        EXPECT_FALSE(registeredWhileTyping);
        EXPECT_TRUE(hotkeys.isRegistered(kPickerId));
        ASSERT_EQ(writer.primaryLends().size() - lendsBefore, c.lends);
        if (c.lends)
            EXPECT_EQ(writer.primaryLends().last(), QStringLiteral("chosen clip"));
        EXPECT_FALSE(writer.primaryLent());
    }
}

TEST_F(PasteActTest, KeysAreThoseOfTheWindowThatReceivesThem) {
    // An activation the desktop does not carry out: the keys go to the window still in front.
    FakeDesktopInput unheard;
    PickerHotkey held{hotkeys, unheard};
    const struct {
        const char* label;
        WindowHandle target;
        WindowHandle inFront;
        QByteArray keys;
    } cases[] = {
        {"a terminal stayed in front", kEditor, kTerminal, kShiftInsertKeys},
        {"an editor stayed in front", kTerminal, kEditor, kCtrlVKeys},
        {"nothing in front: the target's keys", kTerminal, kNoWindow, kShiftInsertKeys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        windows.setForeground(c.inFront);
        unheard.clearCalls();
        EXPECT_TRUE(PasteAct(unheard, windows, held, nullptr).paste({c.target}));
        ASSERT_EQ(unheard.calls().size(), 2);
        EXPECT_EQ(unheard.calls()[1].keys, c.keys);
    }
}

TEST_F(PasteActTest, FailedTypingStillGivesTheHotkeyAndTheSelectionBack) {
    FailingInput failing{&windows};
    PickerHotkey held{hotkeys, failing};
    windows.setForeground(kEditor);
    EXPECT_THROW(PasteAct(failing, windows, held, &writer).paste({kTerminal}), std::runtime_error);
    EXPECT_EQ(held.steps, (QStringList{"release after 1", "take back after 2"}));
    EXPECT_TRUE(hotkeys.isRegistered(kPickerId));
    EXPECT_EQ(writer.primaryLends().size(), 1);
    EXPECT_FALSE(writer.primaryLent());
}

} // namespace
} // namespace scrapwell
