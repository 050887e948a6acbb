// Shipped files found in a build tree and once installed, command icons with and without an
// icon theme, and the user manual's own links.

#include "common/appfiles.h"
#include "common/appicons.h"
#include "icontheme.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

void writeFile(const QString& path, const QByteArray& content = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(ApplicationFiles, FoundBesideTheExecutableFirstThenInTheInstalledDataFolder) {
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QString beside = bin + QStringLiteral("/scrapwell.html");
    const QString installed = root.filePath(QStringLiteral("usr/share/scrapwell/scrapwell.html"));
    QDir().mkpath(bin);
    ASSERT_EQ(applicationFileDirs(bin).value(1), QFileInfo(installed).path());

    struct Case {
        const char* what;
        bool besideExists;
        bool installedExists;
        QString expected;
    };
    const Case cases[] = {
        {"build tree", true, false, beside},
        {"installed", false, true, installed},
        {"both: the build tree's wins", true, true, beside},
        // Missing everywhere: the message names the first place looked in.
        {"neither", false, false, beside},
    };
    for (const Case& c : cases) {
        QFile::remove(beside);
        QFile::remove(installed);
        if (c.besideExists)
            writeFile(beside);
        if (c.installedExists)
            writeFile(installed);
        EXPECT_EQ(findApplicationFile(QStringLiteral("scrapwell.html"), bin), c.expected) << c.what;
    }
    // A folder of that name is not the file.
    QFile::remove(beside);
    QDir().mkpath(beside);
    writeFile(installed);
    EXPECT_EQ(findApplicationFile(QStringLiteral("scrapwell.html"), bin), installed);
}

TEST(CommandIcons, TheThemesIconWinsOursFillsTheGapsUnknownNamesStayEmpty) {
    test::TestIconTheme theme;
    EXPECT_EQ(theme.centre(commandIcon(QStringLiteral("edit-copy"))), theme.red());
    // Not in the theme: ours, drawn from the compiled-in SVG.
    const QIcon ours = commandIcon(QStringLiteral("edit-delete"));
    ASSERT_FALSE(ours.isNull());
    EXPECT_FALSE(ours.pixmap(16, 16).isNull());
    EXPECT_NE(qAlpha(theme.centre(ours)), 0);
    EXPECT_TRUE(commandIcon(QStringLiteral("no-such-icon-name")).isNull());
    EXPECT_TRUE(commandIcon(QString()).isNull());

    const QImage app = applicationIcon().pixmap(64, 64).toImage();
    ASSERT_FALSE(app.isNull());
    EXPECT_NE(qAlpha(app.pixel(32, 32)), 0);
}

TEST(UserManual, EveryLinkWithinTheManualHasItsTarget) {
    QFile file(QStringLiteral(SCRAPWELL_MANUAL));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QSet<QString> ids;
    for (const auto& m : QRegularExpression(QStringLiteral("id=\"([^\"]+)\"")).globalMatch(html))
        ids.insert(m.captured(1));
    int links = 0;
    for (const auto& m :
         QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html)) {
        ++links;
        EXPECT_TRUE(ids.contains(m.captured(1))) << m.captured(1).toStdString();
    }
    EXPECT_GT(links, 10);
}

} // namespace
} // namespace scrapwell
