// The commands of a second start among the program's arguments.
#include "app/instancecommand.h"

#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(InstanceCommandArguments, CommandsWithTheirArgumentsAndMistakes) {
    const struct {
        QStringList arguments;
        std::optional<InstanceCommand> command;
        bool error;
    } cases[] = {
        {{}, std::nullopt, false},
        // Qt's own options and unknown ones are left alone.
        {{"-platform", "xcb", "--verbose"}, std::nullopt, false},
        {{"--paste-picker"}, InstanceCommand{"paste-picker", {}}, false},
        {{"--magic-paste"}, InstanceCommand{"magic-paste", {}}, false},
        {{"-platform", "xcb", "--toggle"}, InstanceCommand{"toggle", {}}, false},
        {{"--clip-hotkey", "1P"}, InstanceCommand{"clip-hotkey", "1P"}, false},
        {{"--clip-hotkey=F5"}, InstanceCommand{"clip-hotkey", "F5"}, false},
        {{"--clip-hotkey", " 3T "}, InstanceCommand{"clip-hotkey", "3T"}, false},
        // The hotkey's name is required.
        {{"--clip-hotkey"}, std::nullopt, true},
        {{"--clip-hotkey="}, std::nullopt, true},
        // One command per start.
        {{"--toggle", "--paste-picker"}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(instanceCommandOf(c.arguments, &error), c.command)
            << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(!error.isEmpty(), c.error) << qPrintable(c.arguments.join(' '));
    }
}

} // namespace
} // namespace scrapwell
