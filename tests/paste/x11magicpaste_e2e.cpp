// Magic Paste on a private X server with openbox: the scrapwell executable captures what
// xclip offers while a test window is in front, remembers that window, and pastes the clip
// chosen in its main window back into it; a file-list clip arrives as text/uri-list.

#include "testprofile.h"
#include "x11/appsession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using test::waitUntil;

// What the target window printed for one paste.
struct Paste {
    QStringList formats;
    QString text;
    QByteArray uris;
};

class X11MagicPasteTest : public test::X11AppTest {
protected:
    X11MagicPasteTest() : X11AppTest({"xclip"}) {}
    void TearDown() override {
        test::stopProcess(target);
        X11AppTest::TearDown();
    }

    // Magic Paste is on from the start, as the setting left by an earlier run says.
    void startApplication() {
        QDir().mkpath(QFileInfo(profile.iniFile()).path());
        QFile ini(profile.iniFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nMagicPaste=1\n");
        ini.close();

        ASSERT_NO_FATAL_FAILURE(X11AppTest::startApplication());
    }

    void activate(const QString& window) {
        run(QStringLiteral("xdotool"), {"windowactivate", "--sync", window});
        ASSERT_TRUE(
            waitUntil([&] { return xdotool({"getactivewindow"}) == window.toLatin1(); }, 30000));
    }

    void showTarget() {
        target.setProcessEnvironment(env);
        target.start(QStringLiteral(PASTE_TARGET_EXECUTABLE), {"Paste Target - Notes"});
        ASSERT_TRUE(target.waitForStarted(10000));
        const QByteArray ready = test::nextLine(target);
        ASSERT_TRUE(ready.startsWith("ready ")) << ready.toStdString();
        targetWindow = QString::fromLatin1(ready.mid(6));
        ASSERT_NO_FATAL_FAILURE(activate(targetWindow));
    }

    // xclip owns the clipboard with bytes of type until another owner takes it.
    void offerWithXclip(const QByteArray& bytes, const QString& type = {}) {
        const QString file = profile.tmpDir() + QStringLiteral("/offer%1").arg(++files);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        QStringList arguments{"-quiet", "-selection", "clipboard"};
        if (!type.isEmpty())
            arguments << "-t" << type;
        QProcess& xclip = child();
        xclip.start(QStringLiteral("xclip"), arguments << "-i" << file);
        ASSERT_TRUE(xclip.waitForStarted(5000));
        // Time for the capture to read and store it, and for a timer tick with the target in
        // front.
        QThread::msleep(2000);
    }

    // Copies the selected clip (the one just captured) with the main window's Ctrl+C; the
    // next paste the target window records.
    Paste copyInMainWindow() {
        Paste paste;
        activate(mainWindow);
        // A tick with the main window in front keeps the target.
        QThread::msleep(700);
        run(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "ctrl+c"});
        for (QByteArray line = test::nextLine(target); !line.isEmpty() && line != "pasted";
             line = test::nextLine(target)) {
            if (line.startsWith("formats "))
                paste.formats = QString::fromUtf8(line.mid(8)).split(QLatin1Char(','));
            else if (line.startsWith("text"))
                paste.text = QString::fromUtf8(QByteArray::fromHex(line.mid(5)));
            else if (line.startsWith("uris"))
                paste.uris = QByteArray::fromHex(line.mid(5));
        }
        return paste;
    }

    QProcess target;
    QString targetWindow;
    int files = 0;
};

TEST_F(X11MagicPasteTest, ClipChosenInTheMainWindowIsPastedIntoTheLastForeignWindow) {
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_NO_FATAL_FAILURE(showTarget());

    // A text: captured with the target in front, then copied in the main window.
    ASSERT_NO_FATAL_FAILURE(offerWithXclip("magic words, \xc3\xa9t\xc3\xa9"));
    const Paste text = copyInMainWindow();
    EXPECT_EQ(text.text, QStringLiteral("magic words, \u00e9t\u00e9"));
    EXPECT_TRUE(text.formats.contains("text/rtf")) << text.formats.join(' ').toStdString();
    EXPECT_TRUE(text.formats.contains("text/html")) << text.formats.join(' ').toStdString();
    // The target is in front again.
    EXPECT_TRUE(
        waitUntil([&] { return xdotool({"getactivewindow"}) == targetWindow.toLatin1(); }, 10000));

    // A file list: it pastes as text/uri-list and as a file manager's copy.
    const QString first = profile.tmpDir() + QStringLiteral("/report draft.txt");
    const QString second = profile.tmpDir() + QStringLiteral("/figures.csv");
    for (const QString& name : {first, second}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_NO_FATAL_FAILURE(activate(targetWindow));
    const QByteArray uriList = QUrl::fromLocalFile(first).toEncoded() + "\r\n" +
                               QUrl::fromLocalFile(second).toEncoded() + "\r\n";
    ASSERT_NO_FATAL_FAILURE(offerWithXclip(uriList, QStringLiteral("text/uri-list")));
    const Paste files = copyInMainWindow();
    EXPECT_EQ(files.uris, uriList);
    EXPECT_TRUE(files.formats.contains("x-special/gnome-copied-files"))
        << files.formats.join(' ').toStdString();

    // What the clipboard offers, as any other client sees it.
    const QByteArray targets =
        run(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("text/uri-list")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("x-special/gnome-copied-files")) << targets.toStdString();
    EXPECT_EQ(run(QStringLiteral("xclip"),
                  {"-o", "-selection", "clipboard", "-t", "x-special/gnome-copied-files"}),
              "copy\n" + QUrl::fromLocalFile(first).toEncoded() + "\n" +
                  QUrl::fromLocalFile(second).toEncoded());
    EXPECT_EQ(app.state(), QProcess::Running);
}

} // namespace
} // namespace scrapwell
