// The scrapwell executable on a private X server: texts and a picture that xclip puts on the
// clipboard become clips in the store files the application writes when SIGTERM ends it.

#include "testprofile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

class X11CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xclip", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        // A display number nobody uses; Xvfb refuses one that is taken.
        for (int n = 140; n < 200 && display.isEmpty(); ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), "-screen", "0",
                                                "1280x800x24", "-nolisten", "tcp"});
            if (!xvfb.waitForStarted(5000))
                continue;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (waitUntil(
                    [&] {
                        return QFileInfo::exists(socket) || xvfb.state() == QProcess::NotRunning;
                    },
                    10000) &&
                xvfb.state() == QProcess::Running)
                display = QStringLiteral(":%1").arg(n);
            else
                stop(xvfb);
        }
        ASSERT_FALSE(display.isEmpty()) << "no X server could be started";
        env = profile.environment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    void TearDown() override {
        for (QProcess* p : {&app, &xclipFirst, &xclipSecond, &xclipThird})
            stop(*p);
        stop(xvfb);
    }

    // xclip owns the clipboard in the foreground until another owner takes it.
    void offer(QProcess& xclip, const QByteArray& text, const QString& type = {}) {
        // From a file: a pipe would need this process's event loop to be written.
        const QString file = profile.tmpDir() + QStringLiteral("/offer%1.txt").arg(++offers);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        xclip.setProcessEnvironment(env);
        QStringList arguments{"-quiet", "-selection", "clipboard"};
        if (!type.isEmpty())
            arguments << "-t" << type;
        xclip.start(QStringLiteral("xclip"), arguments << "-i" << file);
        ASSERT_TRUE(xclip.waitForStarted(5000));
        // Time for the application to be told, to read and to store.
        QThread::msleep(2000);
    }

    test::TestProfile profile;
    QProcessEnvironment env;
    QString display;
    QProcess xvfb;
    QProcess app;
    QProcess xclipFirst;
    QProcess xclipSecond;
    QProcess xclipThird;
    int offers = 0;
};

TEST_F(X11CaptureTest, CopiesFromXclipAreStoredAtTheEndOfTheRun) {
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(SCRAPWELL_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    // The window shows once the capture is connected.
    QProcess search;
    search.setProcessEnvironment(env);
    search.start(QStringLiteral("xdotool"),
                 {"search", "--sync", "--onlyvisible", "--name", "^Scrapwell$"});
    ASSERT_TRUE(search.waitForFinished(30000));
    ASSERT_EQ(search.exitCode(), 0);
    ASSERT_EQ(app.state(), QProcess::Running);

    offer(xclipFirst, "Copied from a terminal\tvia xclip");
    // A second owner takes over; its text is captured too.
    offer(xclipSecond, "https://example.org/page second copy");
    // A picture.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    offer(xclipThird, png, QStringLiteral("image/png"));

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);

    std::vector<DetailRecord> text, pictures;
    for (const DetailRecord& record :
         test::detailRecords(profile.dataFile(QStringLiteral("scrapwell.qdb"))))
        if (record.type == QLatin1String("Bitmap"))
            pictures.push_back(record);
        else if (record.type == QLatin1String("Text") &&
                 record.name != QLatin1String("Welcome to Scrapwell"))
            text.push_back(record);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0].name, "Copied from a terminal via xclip");
    EXPECT_EQ(text[0].url, "");
    EXPECT_EQ(text[1].name, "https://example.org/page second copy");
    EXPECT_EQ(text[1].url, "https://example.org/page");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].name, "Image 64 x 48");

    // The contents are there under the same keys.
    const auto details = test::storeItems(profile.dataFile(QStringLiteral("scrapwell.qdb")));
    const auto contents = test::storeItems(profile.dataFile(QStringLiteral("clipdata.qdb")));
    int found = 0;
    for (const auto& [key, content] : contents)
        if (QByteArray::fromStdString(content).contains("via xclip"))
            ++found;
    EXPECT_EQ(found, 1);
    EXPECT_EQ(contents.size(), details.size());
}

} // namespace
} // namespace scrapwell

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
