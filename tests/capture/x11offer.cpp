// A small X client for the capture tests, run as a child process:
//   offer FORMAT=FILE...   owns the clipboard with each FORMAT holding the bytes of FILE
//   window TITLE           shows a window with that title
// It prints "ready <window id>" (0 when offering) once done and "served FORMAT" each time
// another client fetches one of the offered formats, so that a test knows when the reader
// is done with it; it runs until it is ended or its standard input closes.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

void say(const QByteArray& line) {
    fputs(line.constData(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

class ReportingMimeData : public QMimeData {
protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override {
        if (formats().contains(type))
            say("served " + type.toUtf8());
        return QMimeData::retrieveData(type, preferred);
    }
};

void whenTrue(std::function<bool()> condition, std::function<void()> done) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, condition, done] {
        if (condition()) {
            timer->stop();
            done();
        }
    });
    timer->start(20);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QGuiApplication::quit();
        }
    });

    QRasterWindow window;
    if (args.first() == QLatin1String("offer")) {
        auto* mime = new ReportingMimeData;
        for (const QString& arg : args.mid(1)) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            QFile file(arg.mid(eq + 1));
            if (eq <= 0 || !file.open(QIODevice::ReadOnly))
                return 2;
            mime->setData(arg.left(eq), file.readAll());
        }
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
        whenTrue([] { return QGuiApplication::clipboard()->ownsClipboard(); },
                 [] { say("ready 0"); });
    } else if (args.first() == QLatin1String("window")) {
        window.setTitle(args.at(1));
        window.resize(300, 120);
        window.show();
        window.requestActivate();
        whenTrue([&window] { return window.isExposed(); },
                 [&window] { say("ready " + QByteArray::number(qulonglong(window.winId()))); });
    } else {
        return 2;
    }
    return app.exec();
}
