// Test entry for the X11 services: a private Xvfb with openbox for the whole run, and a Qt GUI
// application on it. Listing the tests needs neither.
#include "xsession.h"

#include <QGuiApplication>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    scrapwell::test::XSession session;
    QString error;
    if (!session.start(&error)) {
        fprintf(stderr, "No X session for the tests: %s\n", qPrintable(error));
        return 1;
    }
    fprintf(stderr, "X session on %s\n", qPrintable(session.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 1;
    {
        QGuiApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    session.stop();
    return result;
}
