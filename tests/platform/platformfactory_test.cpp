// The Qt platform asked for before the application object exists.
#include "platform/platformfactory.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <optional>

using namespace scrapwell;

namespace {

// Saves QT_QPA_PLATFORM and DISPLAY before each test and writes them back afterwards, using
// optionals so an unset variable is restored as unset rather than as empty.
class QtPlatformChoice : public ::testing::Test {
protected:
    void SetUp() override {
        saved_[0] = read("QT_QPA_PLATFORM");
        saved_[1] = read("DISPLAY");
    }
    void TearDown() override {
        write("QT_QPA_PLATFORM", saved_[0]);
        write("DISPLAY", saved_[1]);
    }
    // Gives nullopt only when the variable is unset; a set but empty variable comes back as an
    // empty array.
    static std::optional<QByteArray> read(const char* name) {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name);
    }
    // nullopt unsets the variable, so a case can start from "unset" as well as from a value.
    static void write(const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

private:
    std::optional<QByteArray> saved_[2];
};

// chooseQtPlatform sets xcb only when DISPLAY is non-empty and the platform is unset or empty; any
// non-empty platform the user set is kept.
TEST_F(QtPlatformChoice, XcbWhereThereIsAnXServerUnlessTheUserChose) {
    const struct {
        std::optional<QByteArray> platform;
        std::optional<QByteArray> display;
        std::optional<QByteArray> expected;
    } cases[] = {
        // An X session, or a Wayland one with XWayland.
        {std::nullopt, ":7", "xcb"},
        {"", ":7", "xcb"},
        // The user's choice stands.
        {"wayland", ":7", "wayland"},
        {"offscreen", std::nullopt, "offscreen"},
        // No X server: Qt's own default.
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, "", std::nullopt},
    };
    // Both variables are written fresh for every case, so no choice made by an earlier case leaks
    // into the next.
    for (const auto& c : cases) {
        // Labels any failure with the case's inputs, showing "(unset)" for a missing variable.
        SCOPED_TRACE(c.platform.value_or("(unset)").toStdString() + " / " +
                     c.display.value_or("(unset)").toStdString());
        write("QT_QPA_PLATFORM", c.platform);
        write("DISPLAY", c.display);
        PlatformFactory::chooseQtPlatform();
        const std::optional<QByteArray> chosen = read("QT_QPA_PLATFORM");
        // Where no choice is expected, an unset or an empty variable both pass, since Qt treats
        // either as its own default.
        if (c.expected)
            EXPECT_EQ(chosen, c.expected);
        else
            EXPECT_TRUE(!chosen || chosen->isEmpty());
    }
}

} // namespace
