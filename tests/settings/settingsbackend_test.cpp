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

TEST_F(QSettingsBackendTest, ReadsChangesMadeByAnotherWriterWithoutCaching) {
    QSettingsBackend backend;
    backend.writeString("DefCat", "000001000000Scrapwell");
    EXPECT_EQ(backend.readString("DefCat"), "000001000000Scrapwell");
    {
        QSettings other(QStringLiteral("VELDRA"), QStringLiteral("Scrapwell"));
        other.setValue("Settings/DefCat", QString("000002000000Work"));
    }
    EXPECT_EQ(backend.readString("DefCat"), "000002000000Work");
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
