// A line edit in a window of its own, for the typing tests, run as a child process:
//   inputhelper TITLE [CLIPBOARD]
// It owns the clipboard with the text CLIPBOARD when given. It prints "ready <window id>" once
// shown (and owning the clipboard), then "text <UTF-8 in hex>" at every change of its text,
// and runs until it is ended or its standard input closes.
#include "childprocess.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

using namespace scrapwell;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;

    test::quitWhenInputCloses();

    const bool offer = args.size() >= 2;
    if (offer)
        QApplication::clipboard()->setText(args.at(1));

    QLineEdit edit;
    edit.setWindowTitle(args.first());
    edit.resize(400, 40);
    QObject::connect(&edit, &QLineEdit::textChanged, [](const QString& text) {
        printf("text %s\n", text.toUtf8().toHex().constData());
        fflush(stdout);
    });
    edit.show();

    test::whenTrue(
        [&] {
            return edit.isVisible() && edit.windowHandle() && edit.windowHandle()->isExposed() &&
                   (!offer || QApplication::clipboard()->ownsClipboard());
        },
        [&] { test::sayReady(edit.winId()); });
    return app.exec();
}
