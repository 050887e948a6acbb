// Test entry of the rules tests: the stores' work files go to a private folder of this run.
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir work;
    if (work.isValid())
        setenv("TMPDIR", QFile::encodeName(work.path()).constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
