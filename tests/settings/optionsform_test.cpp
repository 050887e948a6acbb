// The Options dialog's decisions without its widgets: the controls filled from the loaded
// settings, the settings written in order with their encodings, the needed numbers, the
// Paste Picker box and the purge codes.

#include "settings/loadsettings.h"
#include "settings/optionsform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

class OptionsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        options.appDataFolder = [this] { return home.path(); };
    }
    LoadedSettings load() { return LoadSettings(settings, nullptr, options); }
    OptionsSources sourcesOf(const LoadedSettings& loaded) {
        OptionsSources s;
        s.loaded = loaded;
        s.pickerHotkey = settings.readString("PPickerHK");
        s.linkColour = loaded.urlColor;
        s.imageScale = loaded.imageScale;
        s.treeAutoExpand = loaded.autoExpand;
        return s;
    }

    QTemporaryDir home;
    LoadSettingsOptions options;
    MemorySettingsBackend settings;
};

TEST_F(OptionsFormTest, ConfirmingUnchangedFormWritesEverySettingInOrderAndChangesNoValue) {
    settings.writeString("PastePicker", "1");
    settings.writeString("PPickerHK", "Shift+Ctrl+F5");
    settings.writeString("ShowTrash", "1");
    settings.writeString("AltIE", "Konqueror");
    settings.writeString("DisableURLs", "1");
    settings.writeString("DblClick", "2");
    settings.writeString("SaveWhen", "2");
    settings.writeString("AutoExpand", "True");
    settings.writeString("ExpandOnStart", "True");
    settings.writeString("SplashScreen", "N");
    settings.writeString("ImageScale", "2");
    settings.writeString("IgnoreText", "1");
    settings.writeString("TextSize", "999");
    settings.writeString("Language", "1033");
    settings.writeString("URLColor", "255");
    const LoadedSettings loaded = load();
    const auto before = settings.values();
    settings.clearWrites();

    OptionsSources sources = sourcesOf(loaded);
    sources.expandedOnStart = true;
    sources.spellLanguage = 1033;
    writeOptionsForm(settings, optionsFormFrom(sources), true);

    const QStringList order{
        "CommentFont",  "DefFont",     "CommentSize",   "DefSize",     "WavFile",
        "NumClips",     "NumBaks",     "DblClick",      "SaveWhen",    "email",
        "smtpserver",   "delicious",   "StartMin",      "CloseButton", "PlayWav",
        "IgnoreText",   "IgnoreImage", "PastePicker",   "ShowTrash",   "PPickerHK",
        "TextSize",     "ImageSize",   "DisableURLs",   "Backup",      "URLLaunch",
        "URLColor",     "AutoExpand",  "ExpandOnStart", "AltIE",       "IgnoreHDROPS",
        "SplashScreen", "ImageScale",  "CacheSize",     "Language",    "DataDir"};
    EXPECT_EQ(settings.writes(), order);
    // Every value the loaded settings had reads back the same.
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(settings.values().value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(OptionsFormTest, ControlsAreEncodedAsTheSettingsHoldThem) {
    const LoadedSettings loaded = load();
    OptionsForm f = optionsFormFrom(sourcesOf(loaded));
    f.enableURLs = false;
    f.colourIndex = -1; // none of the 16
    f.altIEOn = false;
    f.altIE = "Konqueror";
    f.splash = false;
    f.autoExpand = true;
    f.dblClickChoice = 1;
    f.saveWhenChoice = 1;
    f.imageScale = 1;
    f.numClips = "0012"; // as typed
    f.language.reset();
    settings.writeString("Language", "1031");
    settings.clearWrites();
    writeOptionsForm(settings, f, false);

    const struct {
        const char* name;
        const char* value;
    } expected[] = {
        {"DisableURLs", "1"},   {"URLColor", "0"},    {"AltIE", ""},     {"SplashScreen", "N"},
        {"AutoExpand", "True"}, {"DblClick", "2"},    {"SaveWhen", "2"}, {"ImageScale", "1"},
        {"NumClips", "0012"},   {"Language", "1031"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(settings.readString(e.name), e.value) << e.name;
    // The data directory is written only when the data move says so.
    EXPECT_FALSE(settings.writes().contains("DataDir"));
}

TEST_F(OptionsFormTest, FormShowsTheLoadedValues) {
    settings.writeString("AltIE", "");
    settings.writeString("PastePicker", "0");
    settings.writeString("PPickerHK", "Ctrl+B");
    settings.writeString("ShowTrash", "1");
    OptionsSources sources = sourcesOf(load());
    sources.linkColour = 8421376; // Teal
    sources.defaultPurge = {QLatin1Char('D'), "00030"};
    sources.trashPurge = {QLatin1Char('L'), "00020"};
    const OptionsForm f = optionsFormFrom(sources);
    EXPECT_EQ(kUrlColours[std::size_t(f.colourIndex)].name, std::string("Teal"));
    EXPECT_FALSE(f.altIEOn);
    // The picker off: both its boxes empty, whatever the settings keep.
    EXPECT_FALSE(f.pastePicker);
    EXPECT_EQ(f.pickerHotkey, "");
    EXPECT_FALSE(f.showTrash);
    EXPECT_TRUE(f.purgeDefault);
    EXPECT_EQ(f.defaultDays, "00030");
    // A keep-latest rule is not a days rule: the box stays unticked.
    EXPECT_FALSE(f.purgeTrash);
    EXPECT_EQ(f.trashDays, "");
}

TEST(PickerHotkeyBox, TickingGivesCtrlVOnlyWhenThePickerWasOff) {
    const struct {
        bool ticked, wasOn;
        const char* current;
        const char* expected;
    } cases[] = {
        {true, false, "", "Ctrl+V"},
        {true, true, "Alt+F2", "Alt+F2"},
        {false, true, "Alt+F2", ""},
        {false, false, "Ctrl+V", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickerHotkeyAfterToggle(c.ticked, c.wasOn, c.current), c.expected)
            << c.ticked << c.wasOn << c.current;
}

TEST(ShortcutText, KeysAndModifiersInTheOrderOfTheSettings) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } cases[] = {
        {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
        {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier,
         "Shift+Ctrl+Alt+F5"},
        {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Ins"},
        {Qt::Key_PageDown, Qt::AltModifier, "Alt+PgDn"},
        {Qt::Key_7, Qt::NoModifier, "7"},
        {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+BkSp"},
        {Qt::Key_Control, Qt::ControlModifier, ""}, // a modifier alone
        {Qt::Key_F13, Qt::NoModifier, ""},          // no name in the settings' texts
        {Qt::Key_Eacute, Qt::ControlModifier, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortcutText(c.key, c.modifiers), c.text) << c.text;
}

TEST(NeededNumbers, EmptyBoxOfATickedOptionIsReportedUntickedIsNot) {
    OptionsForm f;
    f.numClips = "10";
    f.commentSize = "10";
    f.defSize = "10";
    EXPECT_EQ(missingNumber(f), std::nullopt);
    f.purgeTrash = true;
    EXPECT_EQ(missingNumber(f), QString("Delete clips from Trash folder"));
    f.trashDays = "7";
    f.ignoreImage = true;
    f.imageSize = " ";
    EXPECT_EQ(missingNumber(f), QString("Ignore images larger than :"));
    f.ignoreImage = false;
    f.defSize.clear();
    EXPECT_EQ(missingNumber(f), QString("Plain Text Clip : Size : "));
}

TEST(PurgeCodes, ChoiceAfterTheDialog) {
    const struct {
        const char* oldCode;
        char letter;
        const char* number;
        std::optional<QString> expected;
    } cases[] = {
        {"L00020", 'N', "0", std::nullopt}, // keep-latest kept when left unticked
        {"L00020", 'D', "30", QString("D00030")},     {"D00007", 'N', "0", QString("N00000")},
        {"N00000", 'D', "123456", QString("D12345")}, // cut to its first five digits
        {"D00030", 'D', "30", std::nullopt},          // unchanged
        {"N00000", 'N', "0", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(changedPurgeCode(c.oldCode, {QLatin1Char(c.letter), c.number}), c.expected)
            << c.oldCode << ' ' << c.letter << c.number;
    EXPECT_EQ(purgeChoiceOf("D00030").letter, QLatin1Char('D'));
    EXPECT_EQ(purgeChoiceOf("D00030").number, "00030");
    EXPECT_EQ(purgeChoiceOf("junk").letter, QLatin1Char('N'));
}

} // namespace
} // namespace scrapwell
