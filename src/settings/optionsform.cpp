/*
 * Moves the Options dialog's values between the stored settings and a widget-free OptionsForm.
 * optionsFormFrom fills the form from the loaded settings, the main window's state and the purge
 * choices. missingNumber finds the first needed number box that is empty, and writeOptionsForm
 * writes the settings inside a single SettingsSave. Purge codes such as "D00030" are split into a
 * letter and a number when the dialog opens. chosenDefaultPurge, chosenTrashPurge and
 * changedPurgeCode turn the ticked boxes back into codes.
 */
#include "settings/optionsform.h"

namespace scrapwell {

namespace {

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// AutoExpand and ExpandOnStart store words rather than the "1"/"0" that flag gives.
QString trueFalse(bool on) {
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// Accepts ASCII digits only, with no sign or spaces, so "00030" passes and "0003x" or " 30" fail.
bool isDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// Linear search of the 16 entries; for example 255 gives 9 (Red), and 123 gives -1.
int urlColourIndex(int value) {
    for (std::size_t i = 0; i < kUrlColours.size(); ++i)
        if (kUrlColours[i].value == value)
            return int(i);
    return -1;
}

PurgeChoice purgeChoiceOf(const QString& purgeCode) {
    PurgeChoice choice;
    // Text shorter than a letter plus one digit keeps the default 'N', "0"; so does a letter other
    // than D or L, or a non-digit number, e.g. "X00030" or "D3a".
    if (purgeCode.size() < 2)
        return choice;
    const QChar letter = purgeCode.at(0);
    const QString number = purgeCode.mid(1);
    if ((letter == QLatin1Char('D') || letter == QLatin1Char('L')) && isDigits(number)) {
        choice.letter = letter;
        choice.number = number;
    }
    return choice;
}

QString purgeCodeText(const PurgeChoice& choice) {
    // Example: "30" becomes "00030", giving "D00030"; "1234567" is cut to "12345"; an empty number
    // becomes "00000".
    QString number = choice.number.left(5);
    if (number.isEmpty())
        number = QStringLiteral("0");
    return choice.letter + number.rightJustified(5, QLatin1Char('0'));
}

std::optional<QString> changedPurgeCode(const QString& oldCode, const PurgeChoice& chosen) {
    // A stored 'L' rule shows as unticked, so an unticked choice ('N') would otherwise overwrite
    // it.
    if (oldCode.startsWith(QLatin1Char('L')) && chosen.letter == QLatin1Char('N'))
        return std::nullopt;
    const QString code = purgeCodeText(chosen);
    // Only a differing code is returned. A stored "D30" chosen again as 30 becomes "D00030" and is
    // still returned, because the text differs.
    if (code == oldCode)
        return std::nullopt;
    return code;
}

OptionsForm optionsFormFrom(const OptionsSources& sources) {
    const LoadedSettings& l = sources.loaded;
    OptionsForm f;
    f.numClips = QString::number(l.numClips);
    f.pastePicker = l.pastePicker;
    // The hotkey and Show Trash appear only while the Paste Picker is on; otherwise they are empty
    // and unticked.
    f.pickerHotkey = l.pastePicker ? sources.pickerHotkey : QString();
    f.showTrash = l.pastePicker && l.showTrash;
    // A stored 2 selects entry 1, and any other value selects 0. Because writing stores choice +
    // 1, a stored 3 becomes 1 after OK.
    f.dblClickChoice = l.dblClick == 2 ? 1 : 0;
    f.playWav = l.playWav;
    f.wavFile = l.wavFile;
    f.startMin = l.startMin == 1;
    f.startAtLogin = sources.startAtLogin;
    f.closeButton = l.closeButton == 1;
    f.backup = l.backup;
    f.numBaks = QString::number(l.numBaks);
    f.ignoreHDROPS = l.ignoreHDROPS;
    f.language = sources.spellLanguage;
    f.commentFont = l.commentFont;
    f.commentSize = QString::number(l.commentSize);
    f.defFont = l.defFont;
    f.defSize = QString::number(l.defSize);
    f.enableURLs = !l.disableURLs;
    // A colour outside the list gives -1, which writeOptionsForm stores as black (0).
    f.colourIndex = urlColourIndex(sources.linkColour);
    f.autoExpand = sources.treeAutoExpand;
    f.expandOnStart = sources.expandedOnStart;
    f.splash = l.showSplash;
    f.imageScale = int(sources.imageScale);
    f.urlLaunch = l.urlLaunch;
    f.altIEOn = !l.altIE.isEmpty();
    f.altIE = l.altIE;
    f.email = l.email;
    f.smtpServer = l.smtpServer;
    f.delicious = l.delicious;
    f.ignoreText = l.ignoreText;
    f.textSize = QString::number(l.textSize);
    f.ignoreImage = l.ignoreImage;
    f.imageSize = QString::number(l.imageSize);
    // Only a 'D' rule ticks the box; 'L' and 'N' show unticked with empty days.
    f.purgeDefault = sources.defaultPurge.letter == QLatin1Char('D');
    f.defaultDays = f.purgeDefault ? sources.defaultPurge.number : QString();
    f.purgeTrash = sources.trashPurge.letter == QLatin1Char('D');
    f.trashDays = f.purgeTrash ? sources.trashPurge.number : QString();
    f.dataDir = l.dataDir;
    f.saveWhenChoice = l.saveWhen == 2 ? 1 : 0;
    f.cacheSize = l.cacheSize;
    return f;
}

// Example: ticking while the picker was off gives "Ctrl+V". Ticking while it was on keeps the
// box's current text.
QString pickerHotkeyAfterToggle(bool ticked, bool pickerWasOn, const QString& current) {
    if (!ticked)
        return QString();
    if (!pickerWasOn)
        return kDefaultPickerHotkey;
    return current;
}

QString shortcutText(int qtKey, Qt::KeyboardModifiers modifiers) {
    QString name;
    // Qt's key codes for A-Z and 0-9 equal their ASCII codes, so QChar(qtKey) gives the character
    // itself. F5 gives 5 - 1 + 1 = 5, that is "F5".
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        name = QChar(qtKey);
    else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        name = QStringLiteral("F") + QString::number(qtKey - Qt::Key_F1 + 1);
    else {
        static const std::pair<int, const char*> names[] = {
            {Qt::Key_Backspace, "BkSp"}, {Qt::Key_Tab, "Tab"},       {Qt::Key_Escape, "Esc"},
            {Qt::Key_Return, "Enter"},   {Qt::Key_Enter, "Enter"},   {Qt::Key_Space, "Space"},
            {Qt::Key_PageUp, "PgUp"},    {Qt::Key_PageDown, "PgDn"}, {Qt::Key_End, "End"},
            {Qt::Key_Home, "Home"},      {Qt::Key_Left, "Left"},     {Qt::Key_Up, "Up"},
            {Qt::Key_Right, "Right"},    {Qt::Key_Down, "Down"},     {Qt::Key_Insert, "Ins"},
            {Qt::Key_Delete, "Del"},
        };
        // Return and Enter both map to "Enter". A key absent here, such as Shift pressed alone,
        // leaves name empty.
        for (const auto& [key, text] : names)
            if (key == qtKey)
                name = QString::fromLatin1(text);
    }
    if (name.isEmpty())
        return {};
    QString text;
    // The prefix order is fixed whatever the press order, so Ctrl+Shift+V gives "Shift+Ctrl+V".
    // Modifiers other than these three add nothing.
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    return text + name;
}

std::optional<QString> missingNumber(const OptionsForm& f) {
    // Each entry refers to a string inside the form, which outlives the array built in this call.
    struct Needed {
        bool needed;
        const QString& text;
        const char* caption;
    };
    const Needed boxes[] = {
        {true, f.numClips, "clips in tray menu and PastePicker."},
        {f.backup, f.numBaks, "Keep ... Backups"},
        {true, f.commentSize, "Comments : Size : "},
        {true, f.defSize, "Plain Text Clip : Size : "},
        {f.ignoreText, f.textSize, "Ignore text clips larger than :"},
        {f.ignoreImage, f.imageSize, "Ignore images larger than :"},
        {f.purgeDefault, f.defaultDays, "Delete clips in default category"},
        {f.purgeTrash, f.trashDays, "Delete clips from Trash folder"},
    };
    // The array's order decides which caption is reported. Text of spaces only counts as empty,
    // but text that is not a number passes.
    for (const Needed& box : boxes)
        if (box.needed && box.text.trimmed().isEmpty())
            return QString::fromLatin1(box.caption);
    return std::nullopt;
}

void writeOptionsForm(SettingsBackend& settings, const OptionsForm& f, bool writeDataDir) {
    // The dialog's values reach the file in one save.
    SettingsSave save(settings);
    // Each setting is written separately; inside the SettingsSave they are stored together.
    const auto write = [&settings](const char* name, const QString& text) {
        settings.writeString(QString::fromLatin1(name), text);
    };
    write("CommentFont", f.commentFont);
    write("DefFont", f.defFont);
    write("CommentSize", f.commentSize);
    write("DefSize", f.defSize);
    write("WavFile", f.wavFile);
    write("NumClips", f.numClips);
    write("NumBaks", f.numBaks);
    // Choices 0 and 1 are stored as 1 and 2, the values optionsFormFrom maps back.
    write("DblClick", QString::number(f.dblClickChoice + 1));
    write("SaveWhen", QString::number(f.saveWhenChoice + 1));
    write("email", f.email);
    write("smtpserver", f.smtpServer);
    write("delicious", f.delicious);

    write("StartMin", flag(f.startMin));
    write("CloseButton", flag(f.closeButton));
    write("PlayWav", flag(f.playWav));
    write("IgnoreText", flag(f.ignoreText));
    write("IgnoreImage", flag(f.ignoreImage));
    write("PastePicker", flag(f.pastePicker));
    write("ShowTrash", flag(f.showTrash));
    write("PPickerHK", f.pickerHotkey);
    write("TextSize", f.textSize);
    write("ImageSize", f.imageSize);

    // The form holds "enable" while the setting holds "disable", so the value is inverted.
    write("DisableURLs", flag(!f.enableURLs));
    write("Backup", flag(f.backup));
    write("URLLaunch", QString::number(f.urlLaunch));
    // A colour that is none of the list is stored as black.
    write("URLColor", QString::number(f.colourIndex >= 0 && f.colourIndex < int(kUrlColours.size())
                                          ? kUrlColours[std::size_t(f.colourIndex)].value
                                          : 0));
    write("AutoExpand", trueFalse(f.autoExpand));
    write("ExpandOnStart", trueFalse(f.expandOnStart));
    // Unticking stores an empty path even though the form still holds the typed text.
    write("AltIE", f.altIEOn ? f.altIE : QString());
    write("IgnoreHDROPS", flag(f.ignoreHDROPS));
    // The splash setting stores "Y"/"N" rather than "1"/"0".
    write("SplashScreen", f.splash ? QStringLiteral("Y") : QStringLiteral("N"));
    write("ImageScale", QString::number(f.imageScale));
    write("CacheSize", QString::number(f.cacheSize));
    // Without an installed dictionary there is no language to choose: the setting stays.
    if (f.language)
        write("Language", QString::number(*f.language));
    if (writeDataDir)
        write("DataDir", f.dataDir);
}

PurgeChoice chosenDefaultPurge(const OptionsForm& f) {
    // The days are trimmed; an unticked box gives 'N', "0", which purgeCodeText turns into
    // "N00000".
    return f.purgeDefault ? PurgeChoice{QLatin1Char('D'), f.defaultDays.trimmed()} : PurgeChoice{};
}

PurgeChoice chosenTrashPurge(const OptionsForm& f) {
    return f.purgeTrash ? PurgeChoice{QLatin1Char('D'), f.trashDays.trimmed()} : PurgeChoice{};
}

} // namespace scrapwell
