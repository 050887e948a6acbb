// Key strings decoded into the steps TypeKeys types.
#include "platform/keystring.h"

#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// Renders one step as readable text so a failing comparison can show both lists; modifiers and
// keys print as their enum values and characters as a decimal code point.
std::string describe(const KeyAction& a) {
    switch (a.kind) {
    case KeyAction::Kind::Press:
        return "press " + std::to_string(int(a.modifier));
    case KeyAction::Kind::Release:
        return "release " + std::to_string(int(a.modifier));
    case KeyAction::Kind::Key:
        return "key " + std::to_string(int(a.key));
    case KeyAction::Kind::Character:
        return "char U+" + std::to_string(unsigned(a.character)) +
               (a.impliedModifiers ? "" : " (no implied)");
    }
    // Reached only for a kind outside the four handled cases.
    return {};
}

// Joins the steps with "; " after each, including the last.
std::string describe(const std::vector<KeyAction>& actions) {
    std::string text;
    for (const KeyAction& a : actions)
        text += describe(a) + "; ";
    return text;
}

// Table-driven: each case pairs a key string with the steps it must decode to, and the label says
// which rule it checks.
TEST(KeyString, DecodesEachByteClass) {
    // Short aliases keep the expected lists readable.
    const KeyModifier shift = KeyModifier::Shift, ctrl = KeyModifier::Ctrl, alt = KeyModifier::Alt;
    struct Case {
        const char* label;
        QByteArray keys;
        std::vector<KeyAction> expected;
    };
    // The cases pin the modifier state: after a press, characters are marked as having no implied
    // modifiers until the next release of any modifier, a second press does not end that state,
    // and a release with nothing pressed is still emitted as a step.
    const Case cases[] = {
        {"empty", "", {}},
        {"Ctrl+V: the v gets no implied modifier",
         kCtrlVKeys,
         {pressAction(ctrl), characterAction(U'v', false), releaseAction(ctrl)}},
        {"release modifiers",
         kReleaseModifierKeys,
         {releaseAction(alt), releaseAction(ctrl), releaseAction(shift)}},
        {"Magic Paste keys: Alt release ends nothing that was started",
         kMagicPasteKeys,
         {releaseAction(alt), pressAction(ctrl), characterAction(U'v', false),
          releaseAction(ctrl)}},
        {"plain text keeps implied modifiers",
         "aZ 9!",
         {characterAction(U'a'), characterAction(U'Z'), characterAction(U' '),
          characterAction(U'9'), characterAction(U'!')}},
        {"any release ends the explicit state, even of another modifier",
         QByteArray("\xFA"
                    "a"
                    "\xFD"
                    "b"),
         {pressAction(shift), characterAction(U'a', false), releaseAction(ctrl),
          characterAction(U'b')}},
        {"a second press keeps the state until the next release",
         QByteArray("\xFC\xFE"
                    "x"
                    "\xFF"
                    "y"
                    "\xFD"
                    "z"),
         {pressAction(ctrl), pressAction(alt), characterAction(U'x', false), releaseAction(alt),
          characterAction(U'y'), releaseAction(ctrl), characterAction(U'z')}},
        {"navigation keys F0-F9",
         QByteArray("\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9"),
         {keyAction(NamedKey::Home), keyAction(NamedKey::End), keyAction(NamedKey::Up),
          keyAction(NamedKey::Down), keyAction(NamedKey::Left), keyAction(NamedKey::Right),
          keyAction(NamedKey::PageUp), keyAction(NamedKey::PageDown), keyAction(NamedKey::Insert),
          keyAction(NamedKey::Delete)}},
        {"function keys at both ends",
         QByteArray("\xE4\xEF"),
         {keyAction(NamedKey::F1), keyAction(NamedKey::F12)}},
        {"E3 is still a character (Windows-1252 a-tilde)",
         QByteArray("\xE3"),
         {characterAction(U'\u00E3')}},
        {"virtual-key codes below 0x20",
         QByteArray("\x08\x09\x0D\x1B\x10\x11\x12", 7),
         {keyAction(NamedKey::Backspace), keyAction(NamedKey::Tab), keyAction(NamedKey::Return),
          keyAction(NamedKey::Escape), keyAction(NamedKey::ShiftKey), keyAction(NamedKey::CtrlKey),
          keyAction(NamedKey::AltKey)}},
        {"virtual keys without a key (NUL, mouse buttons) give no step",
         QByteArray("\x00\x01\x02"
                    "a",
                    4),
         {characterAction(U'a')}},
        {"euro; undefined 0x81 gives nothing; 0xE9 (e-acute) is taken as F6",
         QByteArray("\x80\x81\xE9"),
         {characterAction(U'\u20AC'), keyAction(NamedKey::F6)}},
        {"DEL is no character",
         QByteArray("\x7F"
                    "a"),
         {characterAction(U'a')}},
    };
    // Each case is checked on its own, so one mismatch does not hide the others, and the label
    // plus both decoded lists are streamed to show where the steps differ.
    for (const Case& c : cases) {
        const std::vector<KeyAction> actual = decodeKeyString(c.keys);
        EXPECT_EQ(actual, c.expected) << c.label << "\n  actual:   " << describe(actual)
                                      << "\n  expected: " << describe(c.expected);
    }
}

// pasteKeysFor picks Shift+Insert for the terminal window classes listed and Ctrl+V for any other
// class; "xtermish" shows that a name merely starting with a terminal's name does not count as a
// terminal.
TEST(KeyString, TerminalsPasteWithShiftInsert) {
    struct Case {
        const char* windowClass;
        QByteArray keys;
    };
    const Case cases[] = {
        {"XTerm", kShiftInsertKeys},
        {"URxvt", kShiftInsertKeys},
        {"Gnome-terminal", kShiftInsertKeys},
        {"gnome-terminal-server", kShiftInsertKeys},
        {"konsole", kShiftInsertKeys},
        {"Alacritty", kShiftInsertKeys},
        {"kitty", kShiftInsertKeys},
        {"firefox-esr", kCtrlVKeys},
        {"xtermish", kCtrlVKeys},
        {"", kCtrlVKeys},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pasteKeysFor(QString::fromLatin1(c.windowClass)), c.keys) << c.windowClass;
    // The Shift+Insert string itself decodes to a Shift press, the Insert key and the Shift
    // release.
    EXPECT_EQ(decodeKeyString(kShiftInsertKeys),
              (std::vector<KeyAction>{pressAction(KeyModifier::Shift), keyAction(NamedKey::Insert),
                                      releaseAction(KeyModifier::Shift)}));
}

} // namespace
