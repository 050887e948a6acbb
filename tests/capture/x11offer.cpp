// A small X client for the capture tests, run as a child process:
//   offer FORMAT=FILE...   owns the clipboard with each FORMAT holding the bytes of FILE
//   window TITLE           shows a window with that title
// It prints "ready <window id>" (0 when offering) once done and "served FORMAT" each time
// another client fetches one of the offered formats, so that a test knows when the reader
// is done with it; it runs until it is ended or its standard input closes.
#include "x11/childprocess.h"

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

} // namespace

using namespace scrapwell;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;

    test::quitWhenInputCloses();

    QRasterWindow window;
    if (args.first() == QLatin1String("offer")) {
        auto* mime = new ReportingMimeData;
        if (!test::setFormatsFromFiles(*mime, args.mid(1)))
            return 2;
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
        test::whenTrue([] { return QGuiApplication::clipboard()->ownsClipboard(); },
                       [] { test::sayReady(0); });
    } else if (args.first() == QLatin1String("window")) {
        window.setTitle(args.at(1));
        window.resize(300, 120);
        window.show();
        window.requestActivate();
        test::whenTrue([&window] { return window.isExposed(); },
                       [&window] { test::sayReady(window.winId()); });
    } else {
        return 2;
    }
    return app.exec();
}
