/*
 * Checks that HotkeyAtoms gives each name one nonzero id whatever its case, and 0 for unknown
 * names. Also checks that FakeGlobalHotkeys refuses combinations held elsewhere or already
 * registered, and hands presses to the handler only while an id holds them.
 */
#include "paste/hotkeyatoms.h"
#include "platform/fake/fakeglobalhotkeys.h"

#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(HotkeyAtoms, SameNameSameIdAcrossCaseAndDistinctNamesDiffer) {
    HotkeyAtoms atoms;
    // find gives 0 for a name never added.
    EXPECT_EQ(atoms.find(QStringLiteral("SCRAPWELLCTRLV")), 0);
    const int picker = atoms.add(QStringLiteral("SCRAPWELLCTRLV"));
    const int prev = atoms.add(QStringLiteral("HPPrevClip"));
    EXPECT_NE(picker, 0);
    EXPECT_NE(picker, prev);
    EXPECT_EQ(atoms.add(QStringLiteral("scrapwellctrlv")), picker);
    EXPECT_EQ(atoms.find(QStringLiteral("hpprevclip")), prev);
    // A clip hotkey text such as "1A" and "1a" is one hotkey.
    EXPECT_EQ(atoms.add(QStringLiteral("1A")), atoms.add(QStringLiteral("1a")));
}

TEST(FakeGlobalHotkeys, RefusesTakenAndDoubleCombinationsAndDeliversPresses) {
    FakeGlobalHotkeys hotkeys;
    std::vector<int> pressed;
    hotkeys.setHotkeyHandler([&](int id) { pressed.push_back(id); });
    hotkeys.takeByOtherProgram(kHotkeyControl, 'V');
    EXPECT_FALSE(hotkeys.registerHotKey(1, kHotkeyControl, 'V'));
    EXPECT_TRUE(hotkeys.registerHotKey(2, kHotkeyAlt, 0x26));
    // The combination now held by id 2 is refused for id 3.
    EXPECT_FALSE(hotkeys.registerHotKey(3, kHotkeyAlt, 0x26));
    EXPECT_TRUE(hotkeys.press(kHotkeyAlt, 0x26));
    EXPECT_FALSE(hotkeys.press(kHotkeyControl, 'V'));
    hotkeys.unregisterHotKey(2);
    EXPECT_FALSE(hotkeys.press(kHotkeyAlt, 0x26));
    // Only the first Alt+Up press reached the handler; the press after unregistering returned
    // false.
    EXPECT_EQ(pressed, std::vector<int>{2});
}

} // namespace
} // namespace scrapwell
