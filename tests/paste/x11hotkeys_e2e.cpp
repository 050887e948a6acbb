// Clip hotkeys end to end: the scrapwell executable on a private X server with openbox, its
// store holding two clips with hotkeys of their own; xdotool presses them while a line edit of
// the test holds the focus, which receives exactly the clip's text, pasted and typed.

#include "storedclip.h"
#include "testprofile.h"
#include "x11/appsession.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using test::TargetWindow;
using test::waitUntil;

const QString kInputHelper = QStringLiteral(SCRAPWELL_X11_INPUT_HELPER);

class X11ClipHotkeysTest : public test::X11AppTest {
protected:
    void storeClip(const std::string& key, const QString& text, const HotkeyRecord& hotkey) {
        test::storeTextClip(profile, key, text, hotkey);
    }

    // The target shows text and nothing changes after it for a while.
    static void expectExactly(TargetWindow& target, const QString& text) {
        EXPECT_TRUE(waitUntil([&] { return target.text() == text; }, 20000))
            << "the target shows \"" << target.text().toStdString() << '"';
        const qsizetype changes = target.texts().size();
        QThread::msleep(1000);
        EXPECT_EQ(target.texts().size(), changes) << target.text().toStdString();
        EXPECT_EQ(target.text(), text);
    }
};

TEST_F(X11ClipHotkeysTest, ClipsWithTheirOwnHotkeysArePastedAndTypedIntoTheWindowInFront) {
    // The first run makes the data directory and its stores.
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_NO_FATAL_FAILURE(endApplication());
    const QString pasted = QStringLiteral("Pasted by its own hotkey: Ctrl+Alt+P");
    const QString typed = QStringLiteral("Typed key by key, Mixed Case & symbols #42!");
    ASSERT_NO_FATAL_FAILURE(
        storeClip("202612130400001", pasted, {QStringLiteral("1P"), true, false}));
    ASSERT_NO_FATAL_FAILURE(
        storeClip("202612130400002", typed, {QStringLiteral("3T"), false, true}));
    ASSERT_NO_FATAL_FAILURE(startApplication());

    TargetWindow pasteTarget(env, kInputHelper);
    ASSERT_NO_FATAL_FAILURE(focus(pasteTarget, QStringLiteral("Paste target")));
    xdotool({"key", "--clearmodifiers", "ctrl+alt+p"});
    expectExactly(pasteTarget, pasted);
    // One change: the whole text at once, as a paste gives it.
    EXPECT_EQ(pasteTarget.texts(), QStringList{pasted});

    TargetWindow typeTarget(env, kInputHelper);
    ASSERT_NO_FATAL_FAILURE(focus(typeTarget, QStringLiteral("Typing target")));
    xdotool({"key", "--clearmodifiers", "ctrl+shift+t"});
    expectExactly(typeTarget, typed);
    // Typed: a change per character.
    EXPECT_EQ(typeTarget.texts().size(), typed.size());
    // The first target got nothing more.
    EXPECT_EQ(pasteTarget.texts(), QStringList{pasted});
    ASSERT_NO_FATAL_FAILURE(endApplication());
}

// Desktops without key grabs bind keys to commands of the running copy: a second start with
// the command runs what the hotkey would, through the single-instance channel.
TEST_F(X11ClipHotkeysTest, SecondStartCommandsRunTheHotkeyActions) {
    usePastePickerOnCtrlV();
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_NO_FATAL_FAILURE(endApplication());
    const QString pasted = QStringLiteral("Pasted by a command of the running copy");
    ASSERT_NO_FATAL_FAILURE(
        storeClip("202612130400001", pasted, {QStringLiteral("1Q"), true, false}));
    ASSERT_NO_FATAL_FAILURE(startApplication());
    const auto second = [&](const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(SCRAPWELL_EXECUTABLE), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.exitCode();
    };

    // The toggle hides the shown window and shows it again.
    const auto shown = [&] {
        return !xdotool({"search", "--onlyvisible", "--name", "^Scrapwell$"}).isEmpty();
    };
    ASSERT_TRUE(waitUntil(shown));
    EXPECT_EQ(second({QStringLiteral("--toggle")}), 0);
    EXPECT_TRUE(waitUntil([&] { return !shown(); }, 20000)) << "still shown";
    EXPECT_EQ(second({QStringLiteral("--toggle")}), 0);
    EXPECT_TRUE(waitUntil(shown, 20000)) << "not shown again";

    TargetWindow target(env, kInputHelper);
    ASSERT_NO_FATAL_FAILURE(focus(target, QStringLiteral("Paste target")));
    EXPECT_EQ(second({QStringLiteral("--clip-hotkey"), QStringLiteral("1Q")}), 0);
    expectExactly(target, pasted);

    // The picker opens as its hotkey opens it; Enter pastes the newest clip.
    EXPECT_EQ(second({QStringLiteral("--paste-picker")}), 0);
    ASSERT_TRUE(waitUntil([&] {
        return xdotool({"getactivewindow", "getwindowname"}).startsWith("PastePicker");
    })) << "no picker";
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] { return target.text().size() > pasted.size(); }, 20000))
        << "the target shows \"" << target.text().toStdString() << '"';

    // A malformed command is refused without reaching the running copy.
    EXPECT_EQ(second({QStringLiteral("--clip-hotkey")}), 2);
    EXPECT_EQ(app.state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(endApplication());
}

} // namespace
} // namespace scrapwell
