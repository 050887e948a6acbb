// What a screen reader learns about the main window over the accessibility bus: a private
// session bus with at-spi2's bus launcher, the application with its accessibility on, and
// pyatspi reading its objects as Orca would.

#include "x11/appsession.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>

namespace scrapwell::test {
namespace {

const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
const QString kPython = QStringLiteral("/usr/bin/python3");

struct Accessible {
    QString role;
    QString name;
    QString description;
    QString parent;
};

class AccessibilityTest : public X11AppTest {
protected:
    void SetUp() override {
        X11AppTest::SetUp();
        ASSERT_TRUE(QFileInfo::exists(kBusLauncher)) << "at-spi2-core is not installed";
        QProcess& bus = child();
        bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        const QByteArray address = nextLine(bus);
        ASSERT_FALSE(address.isEmpty()) << "no session bus";
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));
        child().start(kBusLauncher, {"--launch-immediately"});
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }

    QList<Accessible> readTree() {
        QProcess& probe = child();
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(kPython, {QStringLiteral(SCRAPWELL_A11Y_PROBE), QStringLiteral("scrapwell"),
                              QStringLiteral("60")});
        EXPECT_TRUE(probe.waitForFinished(kWaitMs));
        EXPECT_EQ(probe.exitCode(), 0);
        QList<Accessible> out;
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.isEmpty())
                out.append({o["role"].toString(), o["name"].toString(), o["description"].toString(),
                            o["parent"].toString()});
        }
        return out;
    }
};

TEST_F(AccessibilityTest, PanesAndToolbarButtonsAreNamedAndDescribed) {
    ASSERT_FALSE(QStandardPaths::findExecutable(kPython).isEmpty());
    startApplication();
    const QList<Accessible> tree = readTree();
    ASSERT_FALSE(tree.isEmpty());

    const auto find = [&tree](const char* role, const QString& name) {
        return std::find_if(tree.begin(), tree.end(), [&](const Accessible& a) {
            return a.role == QLatin1String(role) && a.name == name;
        });
    };

    // The panes a user moves between, by the role and name a screen reader announces; the
    // tab pane is a plain container to it, its tabs are page tabs.
    struct Pane {
        const char* role;
        const char* name;
    };
    const Pane panes[] = {
        {"tree", "Categories"}, {"table", "Clips"},      {"text", "Clip text"},
        {"text", "Comments"},   {"filler", "Clip view"},
    };
    for (const Pane& pane : panes) {
        const auto found = find(pane.role, QString::fromLatin1(pane.name));
        ASSERT_NE(found, tree.end()) << pane.role << " '" << pane.name << "' not announced";
        EXPECT_FALSE(found->description.isEmpty()) << pane.name;
    }
    for (const char* tab : {"Clip", "Comments"})
        EXPECT_NE(find("page tab", QString::fromLatin1(tab)), tree.end()) << tab;

    // The main toolbars and the editor bar, and every button on them: a name, and a
    // description that says more than the name.
    const QStringList bars{"File", "Edit", "Tools", "Clip Editor"};
    for (const QString& bar : bars) {
        const auto found = find("tool bar", bar);
        ASSERT_NE(found, tree.end()) << bar.toStdString() << " toolbar not announced";
        EXPECT_FALSE(found->description.isEmpty()) << bar.toStdString();
    }
    QMap<QString, int> buttonsPerBar;
    for (const Accessible& a : tree) {
        if (!bars.contains(a.parent) ||
            !QStringList{"push button", "toggle button", "check box"}.contains(a.role))
            continue;
        ++buttonsPerBar[a.parent];
        EXPECT_FALSE(a.name.isEmpty())
            << "a " << a.role.toStdString() << " of " << a.parent.toStdString();
        EXPECT_FALSE(a.description.isEmpty()) << a.name.toStdString();
        EXPECT_NE(a.description, a.name) << a.name.toStdString();
    }
    for (const QString& bar : bars)
        EXPECT_GT(buttonsPerBar.value(bar), 1) << bar.toStdString();
    // The button a user looks for first.
    EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [](const Accessible& a) {
        return a.parent == QLatin1String("File") && a.name == QLatin1String("Save As") &&
               a.description == QLatin1String("Save the shown clip to a file");
    }));
    endApplication();
}

} // namespace
} // namespace scrapwell::test
