#pragma once
// Loading the user settings at start-up and after the options dialog, the window layout
// values, and the store cache tuning of the main timer.

#include "settings/settingsbackend.h"

#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace scrapwell {

enum class ImageScaleMode { Natural = 0, FitDown = 1, Stretch = 2 };

// Every user setting as LoadSettings leaves it in memory.
struct LoadedSettings {
    int numClips = 10;
    int numBaks = 3;
    int dblClick = 1;
    int commentSize = 10;
    int defSize = 10;
    int startMin = 0;
    int closeButton = 1;
    QString commentFont = QStringLiteral("Arial");
    QString defFont = QStringLiteral("Arial");
    QString wavFile;
    bool playWav = false;
    bool ignoreText = false;
    int textSize = 20480;
    bool ignoreImage = false;
    int imageSize = 512000;
    QString dataDir;
    // The default data directory had to be chosen: a first run.
    bool firstRun = false;
    int saveWhen = 1;
    // 0 external browser, 1 web pane; held as 0 when the web pane is not available.
    int urlLaunch = 0;
    // Blue in bits 16-23, green in 8-15, red in 0-7.
    int urlColor = 16711680;
    QString email;
    QString smtpServer;
    QString delicious;
    bool autoExpand = false;
    int cacheSize = 100;
    bool magicPaste = false;
    bool captureOff = false;
    QString altIE;
    bool backup = false;
    bool disableURLs = false;
    bool pastePicker = false;
    bool showTrash = false;
    // Spell checker language; empty when the setting is absent (the checker keeps its own).
    std::optional<int> language;
    bool showSplash = true;
    bool ignoreHDROPS = false;
    ImageScaleMode imageScale = ImageScaleMode::Natural;
};

// The effects of loading on the main window's controls, called in load order. The main window
// implements it; LoadSettings itself touches no control.
class SettingsApplier {
public:
    virtual ~SettingsApplier() = default;
    // Step 3: "WavFile" goes to the sound player as soon as it is read.
    virtual void applySoundFile(const QString& wavFile) = 0;
    // Step 6: font of the comments editor.
    virtual void applyCommentsFont(const QString& family, int pointSize) = 0;
    // Step 8: link colour of the clip list, as "URLColor" holds it.
    virtual void applyLinkColour(int urlColor) = 0;
    // Step 10: automatic expansion of the category tree.
    virtual void applyAutoExpand(bool on) = 0;
    // Step 12: Magic Paste menu checks and status panel 1 (see magicPasteStatusText).
    virtual void applyMagicPaste(bool on) = 0;
    // Step 13: capture menu checks; true when capture is on.
    virtual void applyCapture(bool on) = 0;
    // Step 14: clip list shows web addresses as links.
    virtual void applyShowLinks(bool on) = 0;
    // Step 15: register the Paste Picker hotkey (it reads "PastePicker" and "PPickerHK").
    virtual void registerPastePickerHotkey() = 0;
    // Step 16: only when "Language" is present.
    virtual void applySpellLanguage(int languageId) = 0;
    // Step 18: image viewer mode (FitDown fits the shown image at once).
    virtual void applyImageScale(ImageScaleMode mode) = 0;
};

// "MagicPaste On" / "MagicPaste Off" for status panel 1.
QString magicPasteStatusText(bool on);

struct LoadSettingsOptions {
    // The web pane exists; without it "URLLaunch" is held as 0 (the stored value stays).
    bool webBrowserAvailable = false;
    // The user's application-data folder; empty when it cannot be determined. Defaults to
    // QStandardPaths::GenericDataLocation.
    std::function<QString()> appDataFolder;
    // Used as data directory when no application-data folder is known. Defaults to
    // QCoreApplication::applicationDirPath().
    QString executableDir;
};

// Reads every user setting in order with its default, writes back the defaults of missing
// values, normalises "MagicPaste" and "CaptureOff", and reports each effect to the applier
// (may be null). An integer setting holding text that is not a decimal number is treated as
// missing: its default applies and, for values written back, replaces the text.
LoadedSettings LoadSettings(SettingsBackend& backend, SettingsApplier* applier,
                            const LoadSettingsOptions& options = {});

// "DataDir" when set; otherwise the default (application-data folder + "/Scrapwell", created
// owner-only when missing; the executable's directory when no such folder is known), written
// back, with firstRun set.
struct DataDirResult {
    QString dataDir;
    bool firstRun = false;
};
DataDirResult loadDataDir(SettingsBackend& backend, const LoadSettingsOptions& options = {});

// Creates the folder and any missing parents, each owner-only; true when the folder exists.
bool makeOwnerOnlyPath(const QString& path);

// Decimal text (surrounding spaces allowed) as an int; nothing for empty or other text.
std::optional<int> settingToInt(const QString& text);

// Main window layout, read in the order Height, Width, Top, Left, HSplit, VSplit, Col0..Col5.
// A value that is missing, empty or not a decimal integer (the window itself writes only
// integers) takes its default. The defaults are not written back; the values are written at
// close.
struct WindowLayout {
    // Missing: the position the window system chooses.
    std::optional<int> top;
    std::optional<int> left;
    int height = 480;
    int width = 640;
    int hSplit = 190;
    int vSplit = 105;
    std::array<int, 6> columns{200, 50, 75, 100, 50, 200};
};

WindowLayout readWindowLayout(SettingsBackend& backend);

// Where the window goes: its top-left corner and the size of its client area.
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
// The placement fitted to the available area of a screen: no larger than the area and inside
// it, so that no stored value (a damaged file, a screen that is gone) makes a window nobody
// sees or one of gigabytes. An empty area (no screen known) changes nothing.
WindowPlacement fitToScreen(const WindowPlacement& wanted, const QRect& area);
// Writes "Top", "Left" (when known), "Height", "Width", "HSplit", "VSplit", "Col0".."Col5".
void writeWindowLayout(SettingsBackend& backend, const WindowLayout& layout);

} // namespace scrapwell
