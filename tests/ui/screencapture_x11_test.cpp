// "Capture Screen" end to end on a private X server: a window of a known colour on screen,
// the command, then one "Bitmap" clip whose pixels show the window.

#include "content/imagecache.h"
#include "model/detailrecord.h"
#include "output/screenarea.h"
#include "output/widgets/screencapture.h"
#include "platform/fake/fakeurllauncher.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/main.h"
#include "windowparts.h"
#include "x11/xsession.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace scrapwell {
namespace {

using namespace test::parts;

// Built twice: as it is, and with Qt scaling the screen by SCRAPWELL_TEST_SCALE (device pixels
// per logical pixel), where the screen is the same and the application's pixels are larger.
#ifdef SCRAPWELL_TEST_SCALE
constexpr int kScale = SCRAPWELL_TEST_SCALE;
#define SCREEN_CAPTURE_X11 ScreenCaptureScaledX11
#else
constexpr int kScale = 1;
#define SCREEN_CAPTURE_X11 ScreenCaptureX11
#endif

// Screen places in the X server's pixels, as the application sees them.
QPoint logical(int x, int y) {
    return QPoint(x / kScale, y / kScale);
}
QRect logical(const QRect& r) {
    return QRect(logical(r.x(), r.y()), r.size() / kScale);
}

// The main window on the session's own clipboard and windows, and a block of one colour.
class SCREEN_CAPTURE_X11 : public ::testing::Test {
protected:
    void showMainWindow() {
        w = std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, nullptr, nullptr, &launcher});
        ASSERT_FALSE(w->startupFailed());
        w->setGeometry(logical(QRect(20, 40, 600, 500)));
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void showBlock(const QColor& colour, const QRect& geometry) {
        block.setWindowFlag(Qt::FramelessWindowHint);
        block.setAutoFillBackground(true);
        QPalette palette = block.palette();
        palette.setColor(QPalette::Window, colour);
        block.setPalette(palette);
        block.setGeometry(logical(geometry));
        block.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&block));
        QTest::qWait(300);
    }

    test::TestProfile profile;
    QSettingsBackend settings;
    ScriptedUserMessages messages;
    FakeUrlLauncher launcher;
    std::unique_ptr<TfrmMain> w;
    QWidget block;
};

TEST_F(SCREEN_CAPTURE_X11, CaptureScreenStoresOneBitmapClipOfTheScreen) {
    ASSERT_NO_FATAL_FAILURE(showMainWindow());
    const QColor colour(30, 200, 90);
    // Partly under the main window, which is in front.
    ASSERT_NO_FATAL_FAILURE(showBlock(colour, QRect(500, 200, 600, 250)));
    w->raise();
    w->activateWindow();
    QTest::qWait(300);
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), kScale);
    ASSERT_NE(QGuiApplication::primaryScreen()
                  ->grabWindow(0, 550 / kScale, 300 / kScale, 1, 1)
                  .toImage()
                  .pixelColor(0, 0)
                  .rgb(),
              colour.rgb());

    qdb::TQDB& details = w->stores().Details;
    const int before = details.ItemCount();
    ASSERT_TRUE(action(*w, "mnuCaptureScreen")->isEnabled());
    action(*w, "mnuCaptureScreen")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return details.ItemCount() > before; }, 5000));
    // One clip per capture, not two.
    QTest::qWait(700);
    ASSERT_EQ(details.ItemCount(), before + 1) << messages.messages().join('|').toStdString();

    details.MoveLast();
    const std::string key = details.CurrentKey();
    std::string bytes;
    details.ReadItem(bytes);
    const DetailRecord record = parseDetailRecord(QByteArray::fromStdString(bytes));
    EXPECT_EQ(record.type, QStringLiteral("Bitmap"));
    std::string data;
    ASSERT_TRUE(w->stores().ClipData.LocateKey(key));
    w->stores().ClipData.ReadItem(data);
    ImageCache image;
    ASSERT_TRUE(image.loadBmp(QByteArray::fromStdString(data)));
    // Every pixel of the screen.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size() * kScale;
    EXPECT_EQ(QSize(image.width(), image.height()), screen);
    // The part the main window covered as well: it went below first.
    for (const QPoint at :
         {QPoint(510, 210), QPoint(550, 300), QPoint(950, 320), QPoint(1090, 440)}) {
        const QColor seen = image.image().pixelColor(at);
        EXPECT_EQ(seen.rgb(), colour.rgb()) << at.x() << "," << at.y();
    }
    // Outside the block the screen is not that colour.
    EXPECT_NE(image.image().pixelColor(490, 190).rgb(), colour.rgb());
    EXPECT_EQ(messages.messages(), QStringList());
    w->close();
}

TEST_F(SCREEN_CAPTURE_X11, CaptureScreenAreaStoresTheDraggedRectangleOrNothingOnEscape) {
    ASSERT_NO_FATAL_FAILURE(showMainWindow());
    const QColor colour(200, 40, 160);
    ASSERT_NO_FATAL_FAILURE(showBlock(colour, QRect(800, 200, 300, 250)));

    auto* commands = w->findChild<ScreenCaptureCommands*>();
    ASSERT_NE(commands, nullptr);
    qdb::TQDB& details = w->stores().Details;
    const int before = details.ItemCount();

    // Escape on the overlay: nothing goes on the clipboard, the window comes back.
    ASSERT_TRUE(action(*w, "mnuCaptureArea")->isEnabled());
    action(*w, "mnuCaptureArea")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands->areaOverlay() != nullptr; }, 3000));
    TfrmCaptureArea* overlay = commands->areaOverlay();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    EXPECT_TRUE(w->isMinimized());
    QTest::keyClick(overlay, Qt::Key_Escape);
    QTest::qWait(1200);
    EXPECT_EQ(details.ItemCount(), before);
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(commands->areaOverlay(), nullptr);

    // A rectangle dragged inside the block: one clip of exactly that area.
    action(*w, "mnuCaptureArea")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands->areaOverlay() != nullptr; }, 3000));
    overlay = commands->areaOverlay();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    QTest::mousePress(overlay, Qt::LeftButton, {}, logical(1050, 400));
    QTest::mouseMove(overlay, logical(900, 300));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, logical(850, 250));
    EXPECT_TRUE(QTest::qWaitFor([&] { return details.ItemCount() > before; }, 5000));
    QTest::qWait(700);
    ASSERT_EQ(details.ItemCount(), before + 1) << messages.messages().join('|').toStdString();
    EXPECT_FALSE(w->isMinimized());
    details.MoveLast();
    const std::string key = details.CurrentKey();
    std::string data;
    ASSERT_TRUE(w->stores().ClipData.LocateKey(key));
    w->stores().ClipData.ReadItem(data);
    ImageCache image;
    ASSERT_TRUE(image.loadBmp(QByteArray::fromStdString(data)));
    // The dragged rectangle in the screen's pixels: both corners included, each logical
    // pixel kScale × kScale of them.
    const QSize size = draggedArea(logical(1050, 400), logical(850, 250)).size() * kScale;
    EXPECT_EQ(QSize(image.width(), image.height()), size);
    for (const QPoint at : {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2),
                            QPoint(size.width() - 1, size.height() - 1)})
        EXPECT_EQ(image.image().pixelColor(at).rgb(), colour.rgb()) << at.x() << "," << at.y();
    w->close();
}

// Closing the overlay through the window manager (Alt+F4) cancels like Escape: nothing is
// stored, the window comes back, and the area capture opens again.
TEST_F(SCREEN_CAPTURE_X11, ClosingTheOverlayThroughTheWindowManagerCancelsTheAreaCapture) {
    ASSERT_NO_FATAL_FAILURE(showMainWindow());
    auto* commands = w->findChild<ScreenCaptureCommands*>();
    ASSERT_NE(commands, nullptr);
    qdb::TQDB& details = w->stores().Details;
    const int before = details.ItemCount();
    action(*w, "mnuCaptureArea")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands->areaOverlay() != nullptr; }, 3000));
    TfrmCaptureArea* overlay = commands->areaOverlay();
    ASSERT_TRUE(QTest::qWaitForWindowActive(overlay));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("key"), QStringLiteral("alt+F4")}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands->areaOverlay() == nullptr; }, 3000));
    QTest::qWait(1200);
    EXPECT_EQ(details.ItemCount(), before);
    EXPECT_FALSE(w->isMinimized());

    action(*w, "mnuCaptureArea")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands->areaOverlay() != nullptr; }, 3000));
    if (TfrmCaptureArea* again = commands->areaOverlay()) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
        QTest::keyClick(again, Qt::Key_Escape);
        QTest::qWait(800);
    }
    w->close();
}

} // namespace
} // namespace scrapwell

int main(int argc, char** argv) {
#ifdef SCRAPWELL_TEST_SCALE
    qputenv("QT_SCALE_FACTOR", QByteArray::number(SCRAPWELL_TEST_SCALE));
#endif
    return scrapwell::test::runTestsInXSession<QApplication>(argc, argv);
}
