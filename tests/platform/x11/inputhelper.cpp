// A line edit in a window of its own, for the typing tests, run as a child process:
//   inputhelper TITLE [CLIPBOARD]
// It owns the clipboard with the text CLIPBOARD when given. It prints "ready <window id>" once
// shown (and owning the clipboard), then "text <UTF-8 in hex>" at every change of its text,
// and runs until it is ended or its standard input closes.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QApplication::quit();
        }
    });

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

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!edit.isVisible() || !edit.windowHandle() || !edit.windowHandle()->isExposed())
            return;
        if (offer && !QApplication::clipboard()->ownsClipboard())
            return;
        poll.stop();
        printf("ready %llu\n", static_cast<unsigned long long>(edit.winId()));
        fflush(stdout);
    });
    poll.start(20);
    return app.exec();
}
