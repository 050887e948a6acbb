// The scrapwell executable on a private X server with openbox: what xclip and a small Qt
// owner put on the clipboard while a test window is in front becomes clips in the store
// files the application writes when SIGTERM ends it.

#include "content/rtfreader.h"
#include "model/note.h"
#include "testprofile.h"
#include "x11/appsession.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTextDocument>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace scrapwell {
namespace {

const QString kWindowTitle = QStringLiteral("Report draft - Test Editor");

using test::kWaitMs;
using test::waitUntil;

// A stored clip with its content and note, read from the files the application wrote.
struct StoredClip {
    DetailRecord record;
    QByteArray content;
    QString note;
};

class X11CaptureTest : public test::X11AppTest {
protected:
    X11CaptureTest() : X11AppTest({"xclip"}) {}

    QString writeFile(const QByteArray& bytes) {
        const QString file = profile.tmpDir() + QStringLiteral("/offer%1").arg(++files);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }

    // Brings a window of the test's own in front, as the source of the copies.
    void showSourceWindow() {
        QProcess& p = child();
        p.start(QStringLiteral(X11OFFER_EXECUTABLE), {"window", kWindowTitle});
        const QByteArray ready = test::nextLine(p, kWaitMs);
        ASSERT_TRUE(ready.startsWith("ready "))
            << ready.toStdString() << p.readAllStandardError().toStdString();
        const QString id = QString::fromLatin1(ready.mid(6));
        run(QStringLiteral("xdotool"), {"windowactivate", "--sync", id});
        ASSERT_TRUE(
            waitUntil([&] { return xdotool({"getactivewindow"}) == id.toLatin1(); }, 30000));
    }

    // xclip owns the clipboard until another owner takes it.
    void offerWithXclip(const QByteArray& bytes, const QString& type = {}) {
        // From a file: a pipe would need this process's event loop to be written.
        const QString file = writeFile(bytes);
        QStringList arguments{"-quiet", "-selection", "clipboard"};
        if (!type.isEmpty())
            arguments << "-t" << type;
        QProcess& xclip = child();
        xclip.start(QStringLiteral("xclip"), arguments << "-i" << file);
        ASSERT_TRUE(xclip.waitForStarted(5000));
        // xclip does not tell when it was read: time for the application to read and store.
        QThread::msleep(2000);
    }

    // The offering program owns the clipboard with these formats; returns once the
    // application has fetched each format of awaited.
    void offer(const std::map<QString, QByteArray>& formats, const std::set<QString>& awaited) {
        QStringList arguments{"offer"};
        for (const auto& [format, bytes] : formats)
            arguments << format + QLatin1Char('=') + writeFile(bytes);
        QProcess& p = child();
        p.start(QStringLiteral(X11OFFER_EXECUTABLE), arguments);
        // The application may fetch before the owner has said it is ready.
        std::set<QString> left = awaited;
        bool ready = false;
        while (!ready || !left.empty()) {
            const QByteArray line = test::nextLine(p, kWaitMs);
            ASSERT_FALSE(line.isEmpty())
                << (ready ? "not fetched: " + left.begin()->toStdString() : "owner not ready")
                << p.readAllStandardError().toStdString();
            if (line.startsWith("served "))
                left.erase(QString::fromUtf8(line.mid(7)));
            else if (line == "ready 0")
                ready = true;
        }
        // The fetch is done; storing follows in the same turn of the application's loop.
        QThread::msleep(500);
    }

    // The clips other than the welcome clip, oldest first.
    std::vector<StoredClip> storedClips() {
        std::map<std::string, std::string> contents, notes;
        for (auto& [key, bytes] : test::storeItems(profile.dataFile("clipdata.qdb")))
            contents[key] = bytes;
        for (auto& [key, bytes] : test::storeItems(profile.dataFile("notes.qdb")))
            notes[key] = bytes;
        std::vector<StoredClip> out;
        for (const auto& [key, bytes] : test::storeItems(profile.dataFile("scrapwell.qdb"))) {
            StoredClip clip;
            clip.record = parseDetailRecord(QByteArray::fromStdString(bytes));
            if (clip.record.name == QLatin1String("Welcome to Scrapwell"))
                continue;
            EXPECT_TRUE(contents.count(key)) << key;
            clip.content = QByteArray::fromStdString(contents[key]);
            if (notes.count(key))
                clip.note = decodeNote(QByteArray::fromStdString(notes[key]));
            out.push_back(clip);
        }
        return out;
    }

    static QString plainText(const QByteArray& content) {
        QTextDocument doc;
        if (isRtf(content) && readRtf(content, doc))
            return doc.toPlainText();
        return QString::fromUtf8(content);
    }

    int files = 0;
};

TEST_F(X11CaptureTest, CopiesFromXclipAreStoredAtTheEndOfTheRun) {
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_NO_FATAL_FAILURE(showSourceWindow());

    offerWithXclip("Copied from a terminal\tvia xclip");
    // A second owner takes over; its text is captured too.
    offerWithXclip("https://example.org/page second copy");
    // A picture.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    offerWithXclip(png, QStringLiteral("image/png"));
    ASSERT_NO_FATAL_FAILURE(endApplication());

    const std::vector<StoredClip> clips = storedClips();
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].record.type, "Text");
    EXPECT_EQ(clips[0].record.name, "Copied from a terminal via xclip");
    EXPECT_EQ(plainText(clips[0].content), "Copied from a terminal\tvia xclip");
    EXPECT_EQ(clips[0].record.url, "");
    EXPECT_EQ(clips[1].record.type, "Text");
    EXPECT_EQ(clips[1].record.name, "https://example.org/page second copy");
    EXPECT_EQ(clips[1].record.url, "https://example.org/page");
    EXPECT_EQ(clips[2].record.type, "Bitmap");
    EXPECT_EQ(clips[2].record.name, "Image 64 x 48");
    const QImage stored = QImage::fromData(clips[2].content, "BMP");
    EXPECT_EQ(stored.size(), QSize(64, 48));
    EXPECT_EQ(stored.pixelColor(10, 10), QColor(200, 40, 40));
    for (const StoredClip& clip : clips) {
        EXPECT_EQ(clip.record.window, kWindowTitle) << clip.record.name.toStdString();
        EXPECT_EQ(clip.record.size, QString::number(clip.content.size()))
            << clip.record.name.toStdString();
        EXPECT_EQ(clip.note, "") << clip.record.name.toStdString();
    }
}

TEST_F(X11CaptureTest, FileListsPagesWithTheirAddressAndNoSecrets) {
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_NO_FATAL_FAILURE(showSourceWindow());

    // Two files as a file manager copies them: file: addresses, the space escaped.
    const QString folder = profile.tmpDir() + QStringLiteral("/copied files");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList paths{folder + QStringLiteral("/report one.txt"),
                            folder + QStringLiteral("/chart.png")};
    QByteArray uriList;
    for (const QString& path : paths) {
        QFile(path).open(QIODevice::WriteOnly);
        uriList += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }
    ASSERT_TRUE(uriList.contains("report%20one.txt"));
    ASSERT_NO_FATAL_FAILURE(offer({{"text/uri-list", uriList}}, {"text/uri-list"}));

    // A password manager's copy.
    ASSERT_NO_FATAL_FAILURE(
        offer({{"text/plain", "hunter2 not to be kept"}, {"x-kde-passwordManagerHint", "secret"}},
              {"x-kde-passwordManagerHint"}));

    // A part of a page as Firefox offers it: the address in UTF-16 beside the HTML.
    const QString address = QStringLiteral("https://news.example.org/article?id=7");
    const QByteArray html = "<p>Hello <b>web</b> page</p>";
    QByteArray addressUtf16(reinterpret_cast<const char*>(address.utf16()), address.size() * 2);
    ASSERT_NO_FATAL_FAILURE(offer({{"text/html", html},
                                   {"text/plain", "Hello web page"},
                                   {"text/x-moz-url-priv", addressUtf16}},
                                  {"text/html", "text/x-moz-url-priv"}));
    ASSERT_NO_FATAL_FAILURE(endApplication());

    const std::vector<StoredClip> clips = storedClips();
    ASSERT_EQ(clips.size(), 2u);
    const StoredClip& files = clips[0];
    EXPECT_EQ(files.record.type, "Drop F");
    const QString filesText = paths.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    EXPECT_EQ(files.record.name, QString(filesText).replace(QLatin1String("\r\n"), "  ").trimmed());
    // The buffer's document keeps the lines; CR LF reads back as one break each.
    EXPECT_EQ(plainText(files.content).replace(QLatin1String("\r\n"), "\n"),
              QString(filesText).replace(QLatin1String("\r\n"), "\n"));
    EXPECT_EQ(files.record.url, "");
    EXPECT_EQ(files.note, "");

    const StoredClip& page = clips[1];
    EXPECT_EQ(page.record.type, "Text");
    EXPECT_EQ(page.record.name, "Hello web page");
    EXPECT_EQ(plainText(page.content), "Hello web page");
    EXPECT_EQ(page.record.url, address);
    EXPECT_TRUE(page.note.contains(QString::fromUtf8(html))) << page.note.toStdString();

    for (const StoredClip& clip : clips) {
        EXPECT_EQ(clip.record.window, kWindowTitle) << clip.record.name.toStdString();
        EXPECT_EQ(clip.record.size, QString::number(clip.content.size()))
            << clip.record.name.toStdString();
        EXPECT_FALSE(clip.content.contains("hunter2"));
    }
}

} // namespace
} // namespace scrapwell
