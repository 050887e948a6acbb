#include "fileevents.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace scrapwell {
namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// The native QSettings location pointed at a private folder.
class QSettingsBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        configHome = home.path() + "/config";
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome);
    }
    QString iniPath() const { return configHome + "/VELDRA/Scrapwell.conf"; }
    void writeIni(const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(configHome + "/VELDRA"));
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir home;
    QString configHome;
};

TEST_F(QSettingsBackendTest, WritesStringsIntoTheSettingsGroupOfAnOwnerOnlyFile) {
    QSettingsBackend backend;
    EXPECT_FALSE(backend.contains("NumClips"));
    EXPECT_EQ(backend.readString("NumClips"), QString());

    backend.writeString("NumClips", "25");
    backend.writeString("AltIE", "a, b"); // a comma must not turn it into a list
    backend.writeString("CommentFont", QString::fromUtf8("Ärial Ω"));

    EXPECT_TRUE(backend.contains("NumClips"));
    EXPECT_EQ(backend.readString("NumClips"), "25");
    EXPECT_EQ(backend.readString("AltIE"), "a, b");
    EXPECT_EQ(backend.readString("CommentFont"), QString::fromUtf8("Ärial Ω"));

    ASSERT_TRUE(QFile::exists(iniPath()));
    QSettings raw(iniPath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Settings/NumClips").toString(), "25");
    EXPECT_EQ(modeOf(iniPath()), 0600u);
    EXPECT_EQ(modeOf(configHome + "/VELDRA"), 0700u);
}

TEST_F(QSettingsBackendTest, KeepsOwnerOnlyModeOfAnExistingFileWhenRewriting) {
    writeIni("[Settings]\nNumClips=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(iniPath()).constData(), 0600), 0);
    QSettingsBackend backend;
    backend.writeString("NumClips", "2");
    EXPECT_EQ(backend.readString("NumClips"), "2");
    EXPECT_EQ(modeOf(iniPath()), 0600u);
}

TEST_F(QSettingsBackendTest, ValuesOfOtherTypesReadAsEmpty) {
    {
        QSettings typed(iniPath(), QSettings::IniFormat);
        typed.beginGroup("Settings");
        typed.setValue("List", QStringList{"a", "b"});
        typed.setValue("Bytes", QByteArray("abc"));
        typed.setValue("Point", QPoint(1, 2));
        typed.setValue("Text", QString("7"));
    }
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Typed by hand: an unquoted comma list and a serialised integer variant.
    file.write("HandList=x, y\nHandInt=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n");
    file.close();

    QSettingsBackend backend;
    for (const char* name : {"List", "Bytes", "Point", "HandList", "HandInt"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(backend.contains(name));
        EXPECT_EQ(backend.readString(name), QString());
    }
    EXPECT_EQ(backend.readString("Text"), "7");
}

TEST_F(QSettingsBackendTest, NumberValueLoadsAsMissingAndIsRewrittenAsText) {
    writeIni("[Settings]\nNumClips=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\nNumBaks=4\n"
             "DataDir=/nowhere\n");
    QSettingsBackend backend;
    const LoadedSettings v = LoadSettings(backend, nullptr);
    EXPECT_EQ(v.numClips, 10);
    EXPECT_EQ(v.numBaks, 4);
    QSettings raw(iniPath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Settings/NumClips").typeId(), QMetaType::QString);
    EXPECT_EQ(raw.value("Settings/NumClips").toString(), "10");
    EXPECT_EQ(raw.value("Settings/MagicPaste").toString(), "0");
}

// One line of 50 MB (a value pasted by mistake, a runaway script) must not make every read and
// write of a setting cost a pass over the file: it is read once for the session, and each save
// writes it once.
TEST_F(QSettingsBackendTest, AHugeFileIsReadOncePerSessionAndWrittenOncePerSave) {
    const QByteArray huge(50 * 1024 * 1024, 'x');
    writeIni("[Settings]\nDataDir=" + QFile::encodeName(home.path()) +
             "\nNumClips=12\nJunk=" + huge + "\nTop=3\n");
    test::FileEvents file(configHome + "/VELDRA", "Scrapwell.conf");
    ASSERT_TRUE(file.watching());

    QSettingsBackend backend;
    // The start: the settings read before the main window, then LoadSettings.
    EXPECT_EQ(backend.readString("SplashScreen"), QString());
    EXPECT_EQ(backend.readString("DataDir"), home.path());
    const LoadedSettings loaded = LoadSettings(backend, nullptr);
    EXPECT_EQ(loaded.numClips, 12);
    const WindowLayout layout = readWindowLayout(backend);
    EXPECT_EQ(layout.top, 3);
    // Reading it all parsed the file once; writing the missing defaults back saved it once.
    EXPECT_EQ(file.opens(), 1);
    EXPECT_EQ(file.saves(), 1);

    file.reset();
    WindowLayout closing = layout;
    closing.width = 700;
    writeWindowLayout(backend, closing);
    // At most one more read: the one that keeps what another program wrote meanwhile.
    EXPECT_LE(file.opens(), 1);
    EXPECT_EQ(file.saves(), 1);

    // Every value survives as the string it was, the huge one too.
    QSettings raw(iniPath(), QSettings::IniFormat);
    raw.beginGroup("Settings");
    EXPECT_EQ(raw.value("Junk").toByteArray().size(), huge.size());
    EXPECT_EQ(raw.value("NumClips").toString(), "12");
    EXPECT_EQ(raw.value("NumBaks").toString(), "3");
    EXPECT_EQ(raw.value("Width").toString(), "700");
    EXPECT_EQ(raw.value("CaptureOff").typeId(), QMetaType::QString);
}

// The file is read once per session; a save still keeps what another program (an editor, a
// script) wrote meanwhile, except for the values this copy wrote itself.
TEST_F(QSettingsBackendTest, ASaveKeepsWhatAnotherProgramWroteMeanwhile) {
    writeIni("[Settings]\nDefCat=000001000000Scrapwell\nNumClips=10\n");
    QSettingsBackend backend;
    EXPECT_EQ(backend.readString("DefCat"), "000001000000Scrapwell");
    // Another program rewrites the file: the size changes, so the change is seen whatever the
    // resolution of the file's time stamps.
    writeIni("[Settings]\nDefCat=000002000000Work\nNumClips=12\nEmail=a@example.org\n");

    backend.writeString("NumClips", "25");
    QSettings raw(iniPath(), QSettings::IniFormat);
    raw.beginGroup("Settings");
    EXPECT_EQ(raw.value("NumClips").toString(), "25");
    EXPECT_EQ(raw.value("DefCat").toString(), "000002000000Work");
    EXPECT_EQ(raw.value("Email").toString(), "a@example.org");
}

TEST_F(QSettingsBackendTest, AnUnwritableLocationIsIgnoredOnWriteAndReadsEmpty) {
    // A regular file where the folder should be: nothing can be created below it.
    QFile blocker(home.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettingsBackend backend(home.path() + "/blocked/Scrapwell.conf");
    backend.writeString("NumClips", "5");
    EXPECT_EQ(backend.readString("NumClips"), QString());
}

TEST(SettingsGlobal, ReadAndWriteSettingUseTheInstalledBackend) {
    MemorySettingsBackend memory;
    setSettingsBackend(&memory);
    WriteSetting("MaxSeq", "000007");
    EXPECT_EQ(memory.values().value("MaxSeq"), "000007");
    EXPECT_EQ(ReadSetting("MaxSeq"), "000007");
    EXPECT_EQ(ReadSetting("Missing"), QString());
    setSettingsBackend(nullptr);
    EXPECT_NE(&settingsBackend(), static_cast<SettingsBackend*>(&memory));
}

} // namespace
} // namespace scrapwell
