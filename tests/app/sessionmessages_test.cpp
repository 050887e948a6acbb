// The messages of the running application: boxes while someone may answer, the log once the
// run ends unattended.

#include "app/sessionmessages.h"
#include "scriptedmessages.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(SessionMessages, BoxesUntilTheRunEndsUnattendedThenTheLogAndNoQuestions) {
    ScriptedUserMessages desktop;
    QStringList log;
    SessionMessages messages(desktop, [&log](const QString& text) { log.append(text); });

    desktop.answerYesNo(true);
    messages.showMessage("shown", MessageIcon::Information);
    messages.showNotice("noticed", MessageIcon::Warning);
    EXPECT_TRUE(messages.askYesNo("asked?"));
    EXPECT_EQ(desktop.shown().size(), 3);
    EXPECT_TRUE(log.isEmpty());

    messages.endUnattended();
    desktop.clear();
    desktop.answerYesNo(true);
    desktop.answerText(QStringLiteral("typed"));
    desktop.answerFile(QStringLiteral("/tmp/x"));
    messages.showMessage("Error Packing Scrapwell Data.", MessageIcon::Information);
    messages.showNotice("later notice");
    // Nobody answers: every question is declined without a box.
    EXPECT_FALSE(messages.askYesNo("Save?"));
    EXPECT_EQ(messages.askText("Name", "Name:"), std::nullopt);
    EXPECT_EQ(messages.chooseFile(FileDialogMode::Save, "Save As"), std::nullopt);
    EXPECT_TRUE(desktop.shown().isEmpty());
    EXPECT_EQ(log, (QStringList{"Error Packing Scrapwell Data.", "later notice", "Save? - No"}));
}

} // namespace
} // namespace scrapwell
