#include "settings/loadsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace scrapwell {
namespace {

// Records the applied effects in order, as text.
class RecordingApplier : public SettingsApplier {
public:
    QStringList calls;
    void applySoundFile(const QString& f) override { calls << "sound:" + f; }
    void applyCommentsFont(const QString& f, int size) override {
        calls << QString("commentsFont:%1:%2").arg(f).arg(size);
    }
    void applyLinkColour(int c) override { calls << QString("linkColour:%1").arg(c); }
    void applyAutoExpand(bool on) override { calls << QString("autoExpand:%1").arg(on); }
    void applyMagicPaste(bool on) override { calls << "magicPaste:" + magicPasteStatusText(on); }
    void applyCapture(bool on) override { calls << QString("capture:%1").arg(on); }
    void applyShowLinks(bool on) override { calls << QString("showLinks:%1").arg(on); }
    void registerPastePickerHotkey() override { calls << "pastePickerHotkey"; }
    void applySpellLanguage(int id) override { calls << QString("language:%1").arg(id); }
    void applyImageScale(ImageScaleMode m) override {
        calls << QString("imageScale:%1").arg(static_cast<int>(m));
    }
};

class LoadSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        options.appDataFolder = [this] { return home.path() + "/share"; };
        options.executableDir = "/opt/scrapwell/bin";
    }
    LoadedSettings load() { return LoadSettings(backend, &applier, options); }

    QTemporaryDir home;
    MemorySettingsBackend backend;
    RecordingApplier applier;
    LoadSettingsOptions options;
};

TEST_F(LoadSettingsTest, FreshProfileWritesExactlyTheDefaultsThatAreWrittenBack) {
    const LoadedSettings v = load();
    const QString dataDir = home.path() + "/share/Scrapwell";
    const QStringList expectedWrites{"NumClips", "NumBaks",   "DblClick",    "CommentSize",
                                     "DefSize",  "StartMin",  "CloseButton", "CommentFont",
                                     "DefFont",  "DataDir",   "SaveWhen",    "URLLaunch",
                                     "URLColor", "CacheSize", "MagicPaste",  "CaptureOff"};
    EXPECT_EQ(backend.writes(), expectedWrites);
    const QMap<QString, QString> expectedValues{
        {"NumClips", "10"},       {"NumBaks", "3"},         {"DblClick", "1"},
        {"CommentSize", "10"},    {"DefSize", "10"},        {"StartMin", "0"},
        {"CloseButton", "1"},     {"CommentFont", "Arial"}, {"DefFont", "Arial"},
        {"DataDir", dataDir},     {"SaveWhen", "1"},        {"URLLaunch", "0"},
        {"URLColor", "16711680"}, {"CacheSize", "100"},     {"MagicPaste", "0"},
        {"CaptureOff", "0"}};
    EXPECT_EQ(backend.values(), expectedValues);
    EXPECT_FALSE(backend.contains("TextSize"));
    EXPECT_FALSE(backend.contains("ImageSize"));

    EXPECT_TRUE(v.firstRun);
    EXPECT_EQ(v.dataDir, dataDir);
    EXPECT_TRUE(QFileInfo(dataDir).isDir());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dataDir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(LoadSettingsTest, FreshProfileLoadsTheDefaults) {
    const LoadedSettings v = load();
    EXPECT_EQ(v.numClips, 10);
    EXPECT_EQ(v.numBaks, 3);
    EXPECT_EQ(v.dblClick, 1);
    EXPECT_EQ(v.commentSize, 10);
    EXPECT_EQ(v.defSize, 10);
    EXPECT_EQ(v.startMin, 0);
    EXPECT_EQ(v.closeButton, 1);
    EXPECT_EQ(v.commentFont, "Arial");
    EXPECT_EQ(v.defFont, "Arial");
    EXPECT_EQ(v.wavFile, "");
    EXPECT_EQ(v.textSize, 20480);
    EXPECT_EQ(v.imageSize, 512000);
    EXPECT_EQ(v.saveWhen, 1);
    EXPECT_EQ(v.urlLaunch, 0);
    EXPECT_EQ(v.urlColor, 16711680);
    EXPECT_EQ(v.cacheSize, 100);
    EXPECT_FALSE(v.language.has_value());
    EXPECT_TRUE(v.showSplash);
    EXPECT_EQ(v.imageScale, ImageScaleMode::Natural);
    for (bool flag :
         {v.playWav, v.ignoreText, v.ignoreImage, v.autoExpand, v.magicPaste, v.captureOff,
          v.backup, v.disableURLs, v.pastePicker, v.showTrash, v.ignoreHDROPS})
        EXPECT_FALSE(flag);
}

TEST_F(LoadSettingsTest, StoredValuesAreLoadedAndNotRewritten) {
    const QMap<QString, QString> stored{
        {"NumClips", "25"},      {"NumBaks", "5"},        {"DblClick", "2"},
        {"CommentSize", "12"},   {"DefSize", "9"},        {"StartMin", "1"},
        {"CloseButton", "0"},    {"CommentFont", "Sans"}, {"DefFont", "Mono"},
        {"WavFile", "/x.wav"},   {"TextSize", "100"},     {"ImageSize", "200"},
        {"DataDir", "/data/sw"}, {"SaveWhen", "2"},       {"URLLaunch", "1"},
        {"URLColor", "255"},     {"email", "a@b.c"},      {"smtpserver", "mail"},
        {"delicious", "me"},     {"CacheSize", "40"},     {"AltIE", "Opera"},
        {"Language", "1033"}};
    for (auto it = stored.begin(); it != stored.end(); ++it)
        backend.writeString(it.key(), it.value());
    backend.clearWrites();
    options.webBrowserAvailable = true;

    const LoadedSettings v = load();
    EXPECT_EQ(v.numClips, 25);
    EXPECT_EQ(v.numBaks, 5);
    EXPECT_EQ(v.dblClick, 2);
    EXPECT_EQ(v.commentSize, 12);
    EXPECT_EQ(v.defSize, 9);
    EXPECT_EQ(v.startMin, 1);
    EXPECT_EQ(v.closeButton, 0);
    EXPECT_EQ(v.commentFont, "Sans");
    EXPECT_EQ(v.defFont, "Mono");
    EXPECT_EQ(v.wavFile, "/x.wav");
    EXPECT_EQ(v.textSize, 100);
    EXPECT_EQ(v.imageSize, 200);
    EXPECT_EQ(v.dataDir, "/data/sw");
    EXPECT_FALSE(v.firstRun);
    EXPECT_FALSE(QFileInfo::exists("/data/sw"));
    EXPECT_EQ(v.saveWhen, 2);
    EXPECT_EQ(v.urlLaunch, 1);
    EXPECT_EQ(v.urlColor, 255);
    EXPECT_EQ(v.email, "a@b.c");
    EXPECT_EQ(v.smtpServer, "mail");
    EXPECT_EQ(v.delicious, "me");
    EXPECT_EQ(v.cacheSize, 40);
    EXPECT_EQ(v.altIE, "Opera");
    EXPECT_EQ(v.language, 1033);
    // Only the two normalised flags are written when everything else is present.
    EXPECT_EQ(backend.writes(), (QStringList{"MagicPaste", "CaptureOff"}));
}

TEST_F(LoadSettingsTest, EffectsAreAppliedInLoadOrder) {
    backend.writeString("WavFile", "/s.wav");
    backend.writeString("CommentFont", "Serif");
    backend.writeString("CommentSize", "14");
    backend.writeString("MagicPaste", "1");
    backend.writeString("Language", "2057");
    backend.writeString("ImageScale", "1");
    load();
    const QStringList expected{"sound:/s.wav", "commentsFont:Serif:14",    "linkColour:16711680",
                               "autoExpand:0", "magicPaste:MagicPaste On", "capture:1",
                               "showLinks:1",  "pastePickerHotkey",        "language:2057",
                               "imageScale:1"};
    EXPECT_EQ(applier.calls, expected);
}

TEST_F(LoadSettingsTest, AbsentLanguageIsNotApplied) {
    const LoadedSettings v = load();
    EXPECT_FALSE(v.language.has_value());
    for (const QString& call : applier.calls)
        EXPECT_FALSE(call.startsWith("language:")) << call.toStdString();
    EXPECT_TRUE(applier.calls.contains("magicPaste:MagicPaste Off"));
}

TEST_F(LoadSettingsTest, NonNumericIntegerTextTakesTheDefault) {
    backend.writeString("NumClips", "ten");
    backend.writeString("URLColor", "blue");
    backend.writeString("TextSize", "big");
    backend.writeString("Language", "en");
    backend.writeString("CacheSize", " 30 "); // spaces around digits still count
    backend.clearWrites();
    const LoadedSettings v = load();
    EXPECT_EQ(v.numClips, 10);
    EXPECT_EQ(v.urlColor, 16711680);
    EXPECT_EQ(v.textSize, 20480);
    EXPECT_FALSE(v.language.has_value());
    EXPECT_EQ(v.cacheSize, 30);
    // Written-back values are repaired; the others keep the user's text.
    EXPECT_EQ(backend.values().value("NumClips"), "10");
    EXPECT_EQ(backend.values().value("URLColor"), "16711680");
    EXPECT_EQ(backend.values().value("TextSize"), "big");
    EXPECT_EQ(backend.values().value("Language"), "en");
    EXPECT_EQ(backend.values().value("CacheSize"), " 30 ");
}

struct FlagCase {
    const char* name;
    const char* stored;
    bool on;
};

bool flagOf(const LoadedSettings& v, const QString& name) {
    if (name == "PlayWav")
        return v.playWav;
    if (name == "IgnoreText")
        return v.ignoreText;
    if (name == "IgnoreImage")
        return v.ignoreImage;
    if (name == "AutoExpand")
        return v.autoExpand;
    if (name == "MagicPaste")
        return v.magicPaste;
    if (name == "CaptureOff")
        return v.captureOff;
    if (name == "Backup")
        return v.backup;
    if (name == "DisableURLs")
        return v.disableURLs;
    if (name == "PastePicker")
        return v.pastePicker;
    if (name == "ShowTrash")
        return v.showTrash;
    if (name == "IgnoreHDROPS")
        return v.ignoreHDROPS;
    if (name == "SplashScreen")
        return !v.showSplash; // on = splash suppressed
    ADD_FAILURE() << "unknown flag " << name.toStdString();
    return false;
}

class FlagRules : public LoadSettingsTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagRules, OnlyTheExactTextTurnsTheFlagOn) {
    const FlagCase c = GetParam();
    backend.writeString(c.name, c.stored);
    backend.clearWrites();
    const LoadedSettings v = load();
    EXPECT_EQ(flagOf(v, c.name), c.on);
    const QString name = QString::fromLatin1(c.name);
    if (name == "MagicPaste" || name == "CaptureOff") {
        EXPECT_EQ(backend.values().value(name), c.on ? "1" : "0");
    } else {
        EXPECT_EQ(backend.values().value(name), QString::fromUtf8(c.stored));
        EXPECT_FALSE(backend.writes().contains(name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlagRules,
    ::testing::Values(FlagCase{"PlayWav", "1", true}, FlagCase{"PlayWav", "yes", false},
                      FlagCase{"PlayWav", "true", false}, FlagCase{"PlayWav", " 1", false},
                      FlagCase{"IgnoreText", "1", true}, FlagCase{"IgnoreImage", "01", false},
                      FlagCase{"Backup", "1", true}, FlagCase{"Backup", "Y", false},
                      FlagCase{"DisableURLs", "1", true}, FlagCase{"PastePicker", "1", true},
                      FlagCase{"ShowTrash", "2", false}, FlagCase{"IgnoreHDROPS", "1", true},
                      FlagCase{"MagicPaste", "yes", false}, FlagCase{"MagicPaste", "1", true},
                      FlagCase{"MagicPaste", "True", false}, FlagCase{"CaptureOff", "1", true},
                      FlagCase{"CaptureOff", "on", false}, FlagCase{"AutoExpand", "True", true},
                      FlagCase{"AutoExpand", "true", false}, FlagCase{"AutoExpand", "1", false},
                      FlagCase{"SplashScreen", "N", true}, FlagCase{"SplashScreen", "n", false},
                      FlagCase{"SplashScreen", "No", false}, FlagCase{"SplashScreen", "Y", false}));

TEST_F(LoadSettingsTest, ImageScaleModes) {
    const std::vector<std::pair<const char*, ImageScaleMode>> cases{
        {"", ImageScaleMode::Natural},  {"0", ImageScaleMode::Natural},
        {"1", ImageScaleMode::FitDown}, {"2", ImageScaleMode::Stretch},
        {"3", ImageScaleMode::Natural}, {"x", ImageScaleMode::Natural}};
    for (const auto& [stored, mode] : cases) {
        SCOPED_TRACE(stored);
        backend.writeString("ImageScale", stored);
        EXPECT_EQ(load().imageScale, mode);
        EXPECT_EQ(applier.calls.last(), QString("imageScale:%1").arg(static_cast<int>(mode)));
    }
}

TEST_F(LoadSettingsTest, UrlLaunchIsHeldAtZeroWithoutTheWebPane) {
    backend.writeString("URLLaunch", "1");
    options.webBrowserAvailable = false;
    EXPECT_EQ(load().urlLaunch, 0);
    EXPECT_EQ(backend.values().value("URLLaunch"), "1");
    options.webBrowserAvailable = true;
    EXPECT_EQ(load().urlLaunch, 1);
}

TEST_F(LoadSettingsTest, DataDirFallsBackToTheExecutableDirectory) {
    options.appDataFolder = [] { return QString(); };
    const LoadedSettings v = load();
    EXPECT_EQ(v.dataDir, "/opt/scrapwell/bin");
    EXPECT_TRUE(v.firstRun);
    EXPECT_EQ(backend.values().value("DataDir"), "/opt/scrapwell/bin");
}

TEST_F(LoadSettingsTest, DataDirCreatesMissingParentsAndKeepsAnExistingFolder) {
    options.appDataFolder = [this] { return home.path() + "/a/b"; };
    const DataDirResult first = loadDataDir(backend, options);
    EXPECT_TRUE(QFileInfo(home.path() + "/a/b/Scrapwell").isDir());
    EXPECT_TRUE(first.firstRun);
    // The second run finds "DataDir" set: no first run, nothing written.
    backend.clearWrites();
    const DataDirResult second = loadDataDir(backend, options);
    EXPECT_EQ(second.dataDir, first.dataDir);
    EXPECT_FALSE(second.firstRun);
    EXPECT_TRUE(backend.writes().isEmpty());
}

TEST(WindowLayoutTest, DefaultsAreReadWithoutWriting) {
    MemorySettingsBackend backend;
    const WindowLayout layout = readWindowLayout(backend);
    EXPECT_FALSE(layout.top.has_value());
    EXPECT_FALSE(layout.left.has_value());
    EXPECT_EQ(layout.height, 480);
    EXPECT_EQ(layout.width, 640);
    EXPECT_EQ(layout.hSplit, 190);
    EXPECT_EQ(layout.vSplit, 105);
    EXPECT_EQ(layout.columns, (std::array<int, 6>{200, 50, 75, 100, 50, 200}));
    EXPECT_TRUE(backend.writes().isEmpty());
}

TEST(WindowLayoutTest, WrittenLayoutReadsBack) {
    MemorySettingsBackend backend;
    WindowLayout layout;
    layout.top = 10;
    layout.left = -5;
    layout.height = 600;
    layout.width = 800;
    layout.hSplit = 250;
    layout.vSplit = 120;
    layout.columns = {1, 2, 3, 4, 5, 6};
    writeWindowLayout(backend, layout);
    EXPECT_EQ(backend.values().value("Col5"), "6");
    EXPECT_EQ(backend.values().value("Left"), "-5");
    const WindowLayout back = readWindowLayout(backend);
    EXPECT_EQ(back.top, 10);
    EXPECT_EQ(back.left, -5);
    EXPECT_EQ(back.height, 600);
    EXPECT_EQ(back.width, 800);
    EXPECT_EQ(back.hSplit, 250);
    EXPECT_EQ(back.vSplit, 120);
    EXPECT_EQ(back.columns, layout.columns);
}

} // namespace
} // namespace scrapwell
