// A small X client for the tests, run as a child process:
//   offer FORMAT=FILE...   owns the clipboard with each FORMAT holding the bytes of FILE
//   offer-image W H        owns the clipboard with a W x H picture (Qt offers it in many types)
//   window TITLE           shows a window with that title
// It prints "ready <window id>" (0 for the clipboard modes) once done, then runs until it
// is ended or its standard input closes.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

void ready(WId id) {
    printf("ready %llu\n", static_cast<unsigned long long>(id));
    fflush(stdout);
}

// Calls done once condition holds, checking every 20 ms.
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
    if (args.isEmpty())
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
    const QString mode = args.first();
    if (mode == QLatin1String("offer") || mode == QLatin1String("offer-image")) {
        auto* mime = new QMimeData;
        if (mode == QLatin1String("offer")) {
            for (const QString& arg : args.mid(1)) {
                const qsizetype eq = arg.indexOf(QLatin1Char('='));
                QFile file(arg.mid(eq + 1));
                if (eq <= 0 || !file.open(QIODevice::ReadOnly))
                    return 2;
                mime->setData(arg.left(eq), file.readAll());
            }
        } else {
            if (args.size() < 3)
                return 2;
            QImage image(args.at(1).toInt(), args.at(2).toInt(), QImage::Format_RGB32);
            image.fill(Qt::blue);
            mime->setImageData(image);
        }
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
        whenTrue([] { return QGuiApplication::clipboard()->ownsClipboard(); }, [] { ready(0); });
    } else if (mode == QLatin1String("window") && args.size() >= 2) {
        window.setTitle(args.at(1));
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        whenTrue([&window] { return window.isExposed(); }, [&window] { ready(window.winId()); });
    } else {
        return 2;
    }
    return app.exec();
}
