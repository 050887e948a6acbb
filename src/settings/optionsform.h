#pragma once
// The Options dialog without its widgets: what every control shows when the dialog opens,
// the checks OK makes, the settings OK writes in their order, and the purge rules of the
// default category and the Trash.

#include "settings/historyfilenames.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"

#include <QString>
#include <QStringList>
#include <Qt>
#include <array>
#include <optional>

namespace scrapwell {

inline const QString kOptionsCaption = QStringLiteral("Options");
inline const QString kWebHistoryDeletedMessage = QStringLiteral("Web history deleted.");
inline const QString kEmailHistoryDeletedMessage = QStringLiteral("Email history deleted.");
// A ticked option (or a box every run needs) without its number.
inline const QString kNumberMissingMessage =
    QStringLiteral("Please enter a number for \"%1\". Nothing was saved.");
inline const QString kDefaultPickerHotkey = QStringLiteral("Ctrl+V");

struct NamedColour {
    const char* name;
    int value; // blue in bits 16-23, green in 8-15, red in 0-7
};
// The 16 colours of "Active URL Color:", in list order.
inline constexpr std::array<NamedColour, 16> kUrlColours{{
    {"Black", 0},
    {"Maroon", 128},
    {"Green", 32768},
    {"Olive", 32896},
    {"Navy", 8388608},
    {"Purple", 8388736},
    {"Teal", 8421376},
    {"Gray", 8421504},
    {"Silver", 12632256},
    {"Red", 255},
    {"Lime", 65280},
    {"Yellow", 65535},
    {"Blue", 16711680},
    {"Fuchsia", 16711935},
    {"Aqua", 16776960},
    {"White", 16777215},
}};
// The list entry of a colour; -1 when it is none of the 16.
int urlColourIndex(int value);

// A category's purge choice as the dialog holds it: a letter ('N', 'D' or 'L') and a number.
struct PurgeChoice {
    QChar letter = QLatin1Char('N');
    QString number = QStringLiteral("0");
};
// The letter and number of a purge code ("D00030" gives 'D', "00030"); 'N' for other text.
PurgeChoice purgeChoiceOf(const QString& purgeCode);
// Letter + number padded to five digits; a longer number is cut to its first five.
QString purgeCodeText(const PurgeChoice& choice);
// The code a category record gets after the dialog: nothing when it stays as it is, which
// includes a keep-latest rule ('L') left alone because the dialog cannot show it.
std::optional<QString> changedPurgeCode(const QString& oldCode, const PurgeChoice& chosen);

// Every control of the dialog.
struct OptionsForm {
    // General
    QString numClips;
    bool pastePicker = false;
    QString pickerHotkey;
    bool showTrash = false;
    int dblClickChoice = 0; // 0 View Properties, 1 Copy To Clipboard
    bool playWav = false;
    QString wavFile;
    bool startMin = false;
    bool startAtLogin = false;
    bool closeButton = true;
    bool backup = false;
    QString numBaks;
    bool ignoreHDROPS = false;
    std::optional<int> language; // a language identifier; nothing when none is chosen
    // Appearance
    QString commentFont;
    QString commentSize;
    QString defFont;
    QString defSize;
    bool enableURLs = true;
    int colourIndex = -1; // kUrlColours entry, -1 none
    bool autoExpand = false;
    bool expandOnStart = false;
    bool splash = true;
    int imageScale = 0; // 0 Scroll, 1 Scale, 2 Stretch
    // Internet
    int urlLaunch = 0; // 0 external, 1 internal browser
    bool altIEOn = false;
    QString altIE;
    QString email;
    QString smtpServer;
    QString delicious;
    // Advanced
    bool ignoreText = false;
    QString textSize;
    bool ignoreImage = false;
    QString imageSize;
    bool purgeDefault = false;
    QString defaultDays;
    bool purgeTrash = false;
    QString trashDays;
    QString dataDir;
    // Performance
    int saveWhenChoice = 0; // 0 on close, 1 after each clip
    int cacheSize = 100;
};

// Where the dialog's controls take their values from when it opens.
struct OptionsSources {
    LoadedSettings loaded;
    // Read from the settings: "PPickerHK".
    QString pickerHotkey;
    // The main window's state.
    bool treeAutoExpand = false;
    bool expandedOnStart = false;
    int linkColour = 16711680;
    ImageScaleMode imageScale = ImageScaleMode::Natural;
    int spellLanguage = 2057;
    PurgeChoice defaultPurge;
    PurgeChoice trashPurge;
    bool startAtLogin = false;
};

OptionsForm optionsFormFrom(const OptionsSources& sources);

// What the hotkey box holds after the Paste Picker box was ticked or unticked: Ctrl+V when
// it is ticked while the Paste Picker was off, empty when unticked, else as it was.
QString pickerHotkeyAfterToggle(bool ticked, bool pickerWasOn, const QString& current);

// The shortcut text of a key pressed with modifiers ("Shift+Ctrl+V": Shift, Ctrl, Alt in this
// order, then the key's name); empty for a key that has no name there or a modifier alone.
QString shortcutText(int qtKey, Qt::KeyboardModifiers modifiers);

// The caption of the first box that must hold a number and is empty; nothing when every
// needed box has one. Boxes of unticked options are not needed.
std::optional<QString> missingNumber(const OptionsForm& form);

// Writes every setting of the form in the dialog's order, "DataDir" last and only when
// writeDataDir is set (the data move decides). Text boxes are written as typed.
void writeOptionsForm(SettingsBackend& settings, const OptionsForm& form, bool writeDataDir);

// The purge choices OK hands to the main window: 'D' and the days when ticked, else 'N', 0.
PurgeChoice chosenDefaultPurge(const OptionsForm& form);
PurgeChoice chosenTrashPurge(const OptionsForm& form);

} // namespace scrapwell
