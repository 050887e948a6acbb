#include "paste/cliphotkeys.h"
#include "paste/hotkeyatoms.h"
#include "paste/hotkeyrecord.h"
#include "platform/fake/fakeglobalhotkeys.h"
#include "store/qdb.h"
#include "testprofile.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace scrapwell {
namespace {

constexpr unsigned kCtrl = kHotkeyControl, kAlt = kHotkeyAlt, kShift = kHotkeyShift;

class ClipHotKeysTest : public ::testing::Test {
protected:
    ClipHotKeysTest() {
        store.SetFileName((profile.tmpDir() + QStringLiteral("/hotkeys.qdb")).toStdString());
        store.SetCacheSize(0);
    }
    void add(const std::string& clipKey, const HotkeyRecord& record) {
        const QByteArray bytes = encodeHotkeyRecord(record);
        store.AddItem(std::string_view(bytes.constData(), size_t(bytes.size())), clipKey);
    }
    // Registered combinations by clip key, from the table.
    FakeGlobalHotkeys::Combination registeredFor(const ClipHotKey& entry) {
        return hotkeys.registered().at(entry.atom);
    }

    test::TestProfile profile;
    qdb::TQDB store;
    HotkeyAtoms atoms;
    FakeGlobalHotkeys hotkeys;
    ClipHotKeyTable table;
};

TEST_F(ClipHotKeysTest, RegistersEveryRecordWithItsActionInKeyOrder) {
    // Added out of key order: the pass follows the store's key order.
    add("202601020000003", {QStringLiteral("F12"), false, false});
    add("202601010000001", {QStringLiteral("37"), true, false});
    add("202601010000002", {QStringLiteral("K"), true, true});
    add("202601030000004", {QString(), true, true}); // no text: no hotkey
    add("202601030000005", {QStringLiteral("6A"), false, true});
    table.registerAll(store, atoms, &hotkeys);

    ASSERT_EQ(table.count(), 4);
    const auto& e = table.entries();
    EXPECT_EQ(e[0].clipKey, QStringLiteral("202601010000001"));
    EXPECT_EQ(e[0].action, ClipHotKeyAction::Paste);
    EXPECT_EQ(registeredFor(e[0]), (FakeGlobalHotkeys::Combination{kCtrl | kShift, '7'}));
    EXPECT_EQ(e[1].clipKey, QStringLiteral("202601010000002"));
    // The type-keys flag wins over the paste flag.
    EXPECT_EQ(e[1].action, ClipHotKeyAction::Type);
    EXPECT_EQ(registeredFor(e[1]), (FakeGlobalHotkeys::Combination{kCtrl | kAlt, 'K'}));
    EXPECT_EQ(e[2].action, ClipHotKeyAction::Clipboard);
    EXPECT_EQ(registeredFor(e[2]), (FakeGlobalHotkeys::Combination{0, 123}));
    EXPECT_EQ(e[3].clipKey, QStringLiteral("202601030000005"));
    EXPECT_EQ(registeredFor(e[3]), (FakeGlobalHotkeys::Combination{kShift, 'A'}));
    // The identifier is the atom of the text and finds its entry.
    EXPECT_EQ(e[0].atom, atoms.find(QStringLiteral("37")));
    EXPECT_EQ(table.find(e[2].atom), &e[2]);
    EXPECT_EQ(table.find(12345), nullptr);
    EXPECT_EQ(hotkeys.registered().size(), 4u);
}

TEST_F(ClipHotKeysTest, AtMostTheFirst255InKeyOrderOfThreeHundred) {
    // In key order: the 216 modifier-and-key texts, F1-F12, the 36 one-key texts (refused:
    // the same Ctrl+Alt combinations as "1x") and 36 texts of an unknown modifier digit.
    QStringList texts;
    for (int m = 0; m < 6; ++m)
        for (const QString& key : hotkeyKeyEntries())
            texts.append(QString::number(m + 1) + key);
    for (int n = 1; n <= 12; ++n)
        texts.append(QStringLiteral("F") + QString::number(n));
    for (const QString& key : hotkeyKeyEntries())
        texts.append(key);
    for (const QString& key : hotkeyKeyEntries())
        texts.append(QStringLiteral("7") + key);
    ASSERT_EQ(texts.size(), 300);
    const auto keyOf = [](int i) { return "20260101000000" + std::to_string(1000 + i); };
    // Added last key first, so that adding order is not key order.
    for (int i = 299; i >= 0; --i)
        add(keyOf(i), {texts[i]});
    table.registerAll(store, atoms, &hotkeys);

    ASSERT_EQ(table.count(), kMaxClipHotKeys);
    for (int i = 0; i < kMaxClipHotKeys; ++i) {
        EXPECT_EQ(table.entries()[size_t(i)].clipKey, QString::fromStdString(keyOf(i)));
        EXPECT_EQ(table.entries()[size_t(i)].atom, atoms.find(texts[i]));
    }
    // Records beyond the 255th get no hotkey and no atom.
    for (int i = kMaxClipHotKeys; i < 300; ++i)
        EXPECT_EQ(atoms.find(texts[i]), 0) << texts[i].toStdString();
    // Every distinct combination among them is registered, under its own entry's atom.
    EXPECT_EQ(hotkeys.registered().size(), 228u);
    EXPECT_EQ(hotkeys.registered().at(table.entries()[227].atom),
              (FakeGlobalHotkeys::Combination{0, 123}));
    EXPECT_FALSE(hotkeys.isRegistered(table.entries()[228].atom));
}

TEST_F(ClipHotKeysTest, RefusedRegistrationsStayInTheTable) {
    hotkeys.takeByOtherProgram(kCtrl | kShift, '7');
    add("1", {QStringLiteral("37"), true, false});
    add("2", {QStringLiteral("9Z")}); // names no combination
    add("3", {QStringLiteral("F2")});
    table.registerAll(store, atoms, &hotkeys);
    ASSERT_EQ(table.count(), 3);
    EXPECT_FALSE(hotkeys.isRegistered(table.entries()[0].atom));
    EXPECT_FALSE(hotkeys.isRegistered(table.entries()[1].atom));
    EXPECT_TRUE(hotkeys.isRegistered(table.entries()[2].atom));
    EXPECT_EQ(table.entries()[0].action, ClipHotKeyAction::Paste);
}

TEST_F(ClipHotKeysTest, RebuildReleasesTheOldHotkeysAndUnregisterAllEmpties) {
    add("1", {QStringLiteral("1A")});
    add("2", {QStringLiteral("1B")});
    table.registerAll(store, atoms, &hotkeys);
    ASSERT_EQ(hotkeys.registered().size(), 2u);
    const int a = table.entries()[0].atom;

    ASSERT_TRUE(store.LocateKey("1"));
    store.RemoveItem();
    table.registerAll(store, atoms, &hotkeys);
    ASSERT_EQ(table.count(), 1);
    EXPECT_FALSE(hotkeys.isRegistered(a));
    EXPECT_TRUE(hotkeys.isRegistered(table.entries()[0].atom));

    table.unregisterAll(&hotkeys);
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(hotkeys.registered().empty());

    // An empty store, and no hotkeys service: a table without registrations.
    store.LocateKey("2");
    store.RemoveItem();
    table.registerAll(store, atoms, &hotkeys);
    EXPECT_EQ(table.count(), 0);
    add("3", {QStringLiteral("F4")});
    table.registerAll(store, atoms, nullptr);
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(hotkeys.registered().empty());
}

TEST_F(ClipHotKeysTest, StoreErrorEndsThePassQuietlyKeepingWhatWasRegistered) {
    for (int i = 0; i < 6; ++i)
        add("k" + std::to_string(i), {QStringLiteral("1") + QChar(u'A' + i)});
    store.FlushIndex();
    // The store file loses the contents of the last three records (the data section starts
    // 8 bytes into the file).
    ASSERT_EQ(truncate(store.FileName().c_str(), off_t(8 + store.MainEntry(3).Offset)), 0);
    EXPECT_NO_THROW(table.registerAll(store, atoms, &hotkeys));
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(hotkeys.registered().size(), 3u);
    EXPECT_EQ(table.entries()[2].clipKey, QStringLiteral("k2"));
}

TEST(KeyStringForText, TypesWhatTheKeyStringCanSayAndRefusesTheRest) {
    const struct {
        QString text;
        std::optional<QByteArray> keys;
    } cases[] = {
        {QString(), QByteArray()},
        {QStringLiteral("Hello, World!"), QByteArray("Hello, World!")},
        // Line breaks of every kind are Enter; CR LF is one.
        {QStringLiteral("a\r\nb\nc\rd\u2029e"), QByteArray("a\rb\rc\rd\re")},
        {QStringLiteral("x\ty"), QByteArray("x\ty")},
        // Control characters would press Escape or Caps Lock: left out.
        {QStringLiteral("a\x1B\x14\x7F\u0085b"), QByteArray("ab")},
        // Windows-1252 below the key codes.
        {QStringLiteral("\u20AC5 \u00C4\u00DF\u00A0"), QByteArray("\x80"
                                                                  "5 \xC4\xDF\xA0")},
        // 0xE4 and above are F1-F12, cursor keys and modifiers: "ä", "é", "ù", "ÿ".
        {QStringLiteral("b\u00E4r"), std::nullopt},
        {QStringLiteral("caf\u00E9"), std::nullopt},
        {QStringLiteral("o\u00F9"), std::nullopt},
        {QStringLiteral("\u00FF"), std::nullopt},
        // No Windows-1252 byte at all.
        {QStringLiteral("\u4E2D"), std::nullopt},
        {QString::fromUcs4(U"\U0001F600"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyStringForText(c.text), c.keys) << c.text.toStdString();
}

} // namespace
} // namespace scrapwell
