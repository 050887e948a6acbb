#include "settings/loadsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <sys/stat.h>

namespace scrapwell {

namespace {

QString s(const char* text) {
    return QString::fromLatin1(text);
}

// Integer with its default; missing or non-numeric text takes the default, written back when
// asked.
int readInt(SettingsBackend& backend, const char* name, int def, bool writeBack) {
    const QString text = backend.readString(s(name));
    if (const auto value = settingToInt(text))
        return *value;
    if (writeBack)
        backend.writeString(s(name), QString::number(def));
    return def;
}

QString readText(SettingsBackend& backend, const char* name, const char* def) {
    QString text = backend.readString(s(name));
    if (text.isEmpty()) {
        text = s(def);
        backend.writeString(s(name), text);
    }
    return text;
}

bool readFlag(SettingsBackend& backend, const char* name) {
    return backend.readString(s(name)) == QLatin1String("1");
}

// A flag that is always written back in its normal form "1" or "0".
bool readNormalisedFlag(SettingsBackend& backend, const char* name) {
    const bool on = readFlag(backend, name);
    backend.writeString(s(name), on ? s("1") : s("0"));
    return on;
}

QString defaultAppDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace

bool makeOwnerOnlyPath(const QString& path) {
    QString partial;
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        partial += parts[i];
        if (!partial.isEmpty() && !QFileInfo(partial).isDir())
            ::mkdir(QFile::encodeName(partial).constData(), 0700);
        partial += QLatin1Char('/');
    }
    return QFileInfo(path).isDir();
}

QString magicPasteStatusText(bool on) {
    return on ? s("MagicPaste On") : s("MagicPaste Off");
}

std::optional<int> settingToInt(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

DataDirResult loadDataDir(SettingsBackend& backend, const LoadSettingsOptions& options) {
    DataDirResult result;
    result.dataDir = backend.readString(s("DataDir"));
    if (!result.dataDir.isEmpty())
        return result;
    const QString base = options.appDataFolder ? options.appDataFolder() : defaultAppDataFolder();
    if (!base.isEmpty()) {
        result.dataDir = QDir::cleanPath(base + s("/Scrapwell"));
        if (!QFileInfo(result.dataDir).isDir())
            makeOwnerOnlyPath(result.dataDir);
    } else {
        result.dataDir = options.executableDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                         : options.executableDir;
    }
    backend.writeString(s("DataDir"), result.dataDir);
    result.firstRun = true;
    return result;
}

LoadedSettings LoadSettings(SettingsBackend& backend, SettingsApplier* applier,
                            const LoadSettingsOptions& options) {
    // The defaults written back reach the file in one save.
    SettingsSave save(backend);
    LoadedSettings v;
    v.numClips = readInt(backend, "NumClips", 10, true);
    v.numBaks = readInt(backend, "NumBaks", 3, true);
    v.dblClick = readInt(backend, "DblClick", 1, true);
    v.commentSize = readInt(backend, "CommentSize", 10, true);
    v.defSize = readInt(backend, "DefSize", 10, true);
    v.startMin = readInt(backend, "StartMin", 0, true);
    v.closeButton = readInt(backend, "CloseButton", 1, true);

    v.commentFont = readText(backend, "CommentFont", "Arial");
    v.defFont = readText(backend, "DefFont", "Arial");

    v.wavFile = backend.readString(s("WavFile"));
    if (applier)
        applier->applySoundFile(v.wavFile);
    v.playWav = readFlag(backend, "PlayWav");

    v.ignoreText = readFlag(backend, "IgnoreText");
    v.textSize = readInt(backend, "TextSize", 20480, false);
    v.ignoreImage = readFlag(backend, "IgnoreImage");
    v.imageSize = readInt(backend, "ImageSize", 512000, false);

    const DataDirResult dataDir = loadDataDir(backend, options);
    v.dataDir = dataDir.dataDir;
    v.firstRun = dataDir.firstRun;

    if (applier)
        applier->applyCommentsFont(v.commentFont, v.commentSize);

    v.saveWhen = readInt(backend, "SaveWhen", 1, true);
    v.urlLaunch = readInt(backend, "URLLaunch", 0, true);
    if (!options.webBrowserAvailable)
        v.urlLaunch = 0;

    v.urlColor = readInt(backend, "URLColor", 16711680, true);
    if (applier)
        applier->applyLinkColour(v.urlColor);

    v.email = backend.readString(s("email"));
    v.smtpServer = backend.readString(s("smtpserver"));
    v.delicious = backend.readString(s("delicious"));

    v.autoExpand = backend.readString(s("AutoExpand")) == QLatin1String("True");
    if (applier)
        applier->applyAutoExpand(v.autoExpand);

    v.cacheSize = readInt(backend, "CacheSize", 100, true);

    v.magicPaste = readNormalisedFlag(backend, "MagicPaste");
    if (applier)
        applier->applyMagicPaste(v.magicPaste);

    v.captureOff = readNormalisedFlag(backend, "CaptureOff");
    if (applier)
        applier->applyCapture(!v.captureOff);

    v.altIE = backend.readString(s("AltIE"));
    v.backup = readFlag(backend, "Backup");
    v.disableURLs = readFlag(backend, "DisableURLs");
    if (applier)
        applier->applyShowLinks(!v.disableURLs);

    v.pastePicker = readFlag(backend, "PastePicker");
    v.showTrash = readFlag(backend, "ShowTrash");
    if (applier)
        applier->registerPastePickerHotkey();

    v.language = settingToInt(backend.readString(s("Language")));
    if (applier && v.language)
        applier->applySpellLanguage(*v.language);

    v.showSplash = backend.readString(s("SplashScreen")) != QLatin1String("N");
    v.ignoreHDROPS = readFlag(backend, "IgnoreHDROPS");

    // Any text other than "1" or "2" keeps the natural size, the safe view of any image.
    const QString scale = backend.readString(s("ImageScale"));
    v.imageScale = scale == QLatin1String("1")   ? ImageScaleMode::FitDown
                   : scale == QLatin1String("2") ? ImageScaleMode::Stretch
                                                 : ImageScaleMode::Natural;
    if (applier)
        applier->applyImageScale(v.imageScale);
    return v;
}

WindowLayout readWindowLayout(SettingsBackend& backend) {
    WindowLayout layout;
    auto read = [&](const QString& name, int def) {
        return settingToInt(backend.readString(name)).value_or(def);
    };
    layout.height = read(s("Height"), layout.height);
    layout.width = read(s("Width"), layout.width);
    layout.top = settingToInt(backend.readString(s("Top")));
    layout.left = settingToInt(backend.readString(s("Left")));
    layout.hSplit = read(s("HSplit"), layout.hSplit);
    layout.vSplit = read(s("VSplit"), layout.vSplit);
    for (std::size_t i = 0; i < layout.columns.size(); ++i)
        layout.columns[i] = read(s("Col") + QString::number(i), layout.columns[i]);
    return layout;
}

WindowPlacement fitToScreen(const WindowPlacement& wanted, const QRect& area) {
    if (area.isEmpty())
        return wanted;
    WindowPlacement fitted;
    fitted.width = std::clamp(wanted.width, 1, area.width());
    fitted.height = std::clamp(wanted.height, 1, area.height());
    fitted.left = std::clamp(wanted.left, area.left(), area.left() + area.width() - fitted.width);
    fitted.top = std::clamp(wanted.top, area.top(), area.top() + area.height() - fitted.height);
    return fitted;
}

void writeWindowLayout(SettingsBackend& backend, const WindowLayout& layout) {
    SettingsSave save(backend);
    if (layout.top)
        backend.writeString(s("Top"), QString::number(*layout.top));
    if (layout.left)
        backend.writeString(s("Left"), QString::number(*layout.left));
    backend.writeString(s("Height"), QString::number(layout.height));
    backend.writeString(s("Width"), QString::number(layout.width));
    backend.writeString(s("HSplit"), QString::number(layout.hSplit));
    backend.writeString(s("VSplit"), QString::number(layout.vSplit));
    for (std::size_t i = 0; i < layout.columns.size(); ++i)
        backend.writeString(s("Col") + QString::number(i), QString::number(layout.columns[i]));
}

} // namespace scrapwell
