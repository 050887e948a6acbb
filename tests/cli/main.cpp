// Test entry of the command-line tests. The lock file names the holder's executable, so the
// tests name themselves as the application does; this process's store work files go to a
// private folder.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName());
    QTemporaryDir work;
    if (work.isValid())
        setenv("TMPDIR", QFile::encodeName(work.path()).constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
