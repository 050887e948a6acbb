// The choice of the session's backends, and the factory's Wayland services under a real
// compositor (sway with wlroots' protocols, KWin with KDE's).
#include "platform/clipboardnotifier.h"
#include "platform/clipboardreader.h"
#include "platform/clipboardwriter.h"
#include "platform/desktopinput.h"
#include "platform/desktopwindows.h"
#include "platform/platformfactory.h"
#include "platform/wayland/waylandsession.h"

#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

TEST(BackendChoice, WaylandOnlyWithDataControlUnlessForced) {
    const QString wlr = QStringLiteral("zwlr_data_control_manager_v1");
    const struct {
        QByteArray forced;
        QByteArray display;
        bool connected;
        QString dataControl;
        bool wayland;
        const char* reasonHas;
    } cases[] = {
        {"", "wayland-0", true, wlr, true, "offers zwlr_data_control_manager_v1"},
        {"", "wayland-0", true, QStringLiteral("ext_data_control_manager_v1"), true, "ext_"},
        // GNOME: through XWayland, and the log says what that costs.
        {"", "wayland-0", true, QString(), false, "XWayland"},
        {"", "", false, QString(), false, "WAYLAND_DISPLAY unset"},
        {"", "wayland-0", false, QString(), false, "cannot be reached"},
        {"x11", "wayland-0", true, wlr, false, "SCRAPWELL_BACKEND"},
        {"wayland", "wayland-0", true, QString(), true, "no data control"},
        {"wayland", "", false, QString(), false, "WAYLAND_DISPLAY unset"},
    };
    for (const auto& c : cases) {
        const BackendChoice choice = chooseBackend(c.forced, c.display, c.connected, c.dataControl);
        EXPECT_EQ(choice.wayland, c.wayland) << c.forced.constData() << "|" << c.display.constData()
                                             << "|" << qPrintable(c.dataControl);
        EXPECT_TRUE(choice.reason.contains(QLatin1String(c.reasonHas)))
            << qPrintable(choice.reason);
    }
}

// In a session with data control the factory's clipboard services are Wayland's and share one
// connection: a clip the writer puts there is the reader's own, another program's copy is
// announced by the notifier.
TEST(SessionFactory, ClipboardServicesShareTheCompositorConnection) {
    const PlatformFactory factory;
    const std::unique_ptr<ClipboardNotifier> notifier = factory.createClipboardNotifier();
    const std::unique_ptr<ClipboardReader> reader = factory.createClipboardReader();
    const std::unique_ptr<ClipboardWriter> writer = PlatformFactory().createClipboardWriter();
    ASSERT_NE(dynamic_cast<WaylandSessionReader*>(reader.get()), nullptr);
    QSignalSpy changes(notifier.get(), &ClipboardNotifier::clipboardChanged);

    auto mime = std::make_unique<QMimeData>();
    mime->setText(QStringLiteral("from the writer"));
    writer->setMimeData(std::move(mime));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() > 0; }, 30000));
    EXPECT_TRUE(reader->ownedByThisProcess());
    ASSERT_TRUE(reader->open());
    EXPECT_EQ(reader->text(), QStringLiteral("from the writer"));
    reader->close();

    QProcess copier;
    copier.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("theirs")});
    ASSERT_TRUE(copier.waitForStarted(30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() > 1; }, 30000));
    EXPECT_FALSE(reader->ownedByThisProcess());
    ASSERT_TRUE(reader->open());
    EXPECT_EQ(reader->text(), QStringLiteral("theirs"));
    copier.terminate();
    copier.waitForFinished(30000);
}

// The compositor's windows and typing serve the session, through whichever protocols it offers.
TEST(SessionFactory, WindowsAndTypingAreTheCompositors) {
    const PlatformFactory factory;
    const std::unique_ptr<DesktopWindows> windows = factory.createDesktopWindows();
    const std::unique_ptr<DesktopInput> input = factory.createDesktopInput();
    EXPECT_NE(dynamic_cast<WaylandDesktopWindows*>(windows.get()), nullptr);
    const auto* typing = dynamic_cast<WaylandDesktopInput*>(input.get());
    ASSERT_NE(typing, nullptr);
    EXPECT_TRUE(typing->ready());
}

} // namespace
