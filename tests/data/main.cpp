// Test entry of the data tests: the stores' work files go to a private folder of this run, so
// the work files that failure tests leave behind on purpose do not pile up in /tmp.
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
