// A small X client for the tests, run as a child process:
//   offer FORMAT=FILE...   owns the clipboard with each FORMAT holding the bytes of FILE
//   offer-image W H        owns the clipboard with a W x H picture (Qt offers it in many types)
//   window TITLE           shows a window with that title
// It prints "ready <window id>" (0 for the clipboard modes) once done, then runs until it
// is ended or its standard input closes.
#include "childprocess.h"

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

using namespace scrapwell;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;

    test::quitWhenInputCloses();

    QRasterWindow window;
    const QString mode = args.first();
    if (mode == QLatin1String("offer") || mode == QLatin1String("offer-image")) {
        auto* mime = new QMimeData;
        if (mode == QLatin1String("offer")) {
            if (!test::setFormatsFromFiles(*mime, args.mid(1)))
                return 2;
        } else {
            if (args.size() < 3)
                return 2;
            QImage image(args.at(1).toInt(), args.at(2).toInt(), QImage::Format_RGB32);
            image.fill(Qt::blue);
            mime->setImageData(image);
        }
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
        test::whenTrue([] { return QGuiApplication::clipboard()->ownsClipboard(); },
                       [] { test::sayReady(0); });
    } else if (mode == QLatin1String("window") && args.size() >= 2) {
        window.setTitle(args.at(1));
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        test::whenTrue([&window] { return window.isExposed(); },
                       [&window] { test::sayReady(window.winId()); });
    } else {
        return 2;
    }
    return app.exec();
}
