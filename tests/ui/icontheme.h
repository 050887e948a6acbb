#pragma once
// An icon theme of the test's own, current while the object lives: it holds only "edit-copy",
// a red square, so a test tells the theme's pictures from Scrapwell's own.

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace scrapwell::test {

class TestIconTheme {
public:
    TestIconTheme() : savedPaths_(QIcon::themeSearchPaths()), savedTheme_(QIcon::themeName()) {
        const QString theme = dir_.filePath(QStringLiteral("testtheme"));
        QDir().mkpath(theme + QStringLiteral("/16x16/actions"));
        QFile index(theme + QStringLiteral("/index.theme"));
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=testtheme\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nContext=Actions\nType=Fixed\n");
        index.close();
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        EXPECT_TRUE(red.save(theme + QStringLiteral("/16x16/actions/edit-copy.png")));
        QIcon::setThemeSearchPaths({dir_.path()});
        QIcon::setThemeName(QStringLiteral("testtheme"));
    }
    ~TestIconTheme() {
        QIcon::setThemeSearchPaths(savedPaths_);
        QIcon::setThemeName(savedTheme_);
    }
    TestIconTheme(const TestIconTheme&) = delete;
    TestIconTheme& operator=(const TestIconTheme&) = delete;

    // The colour in the middle of an icon drawn at 16 x 16.
    static QRgb centre(const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixel(8, 8); }
    static QRgb red() { return qRgb(255, 0, 0); }

private:
    QTemporaryDir dir_;
    QStringList savedPaths_;
    QString savedTheme_;
};

} // namespace scrapwell::test
