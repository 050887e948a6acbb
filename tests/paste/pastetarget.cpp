// A window that records what is pasted into it, for the end-to-end paste tests, run as a child
// process:
//   pastetarget TITLE
// It prints "ready <window id>" once shown. At every paste key (Ctrl+V, Shift+Insert) it reads
// the clipboard and prints "formats <offered types, comma-separated>", "text <UTF-8 in hex>",
// "uris <text/uri-list in hex>" and "pasted". It runs until its standard input closes.
#include "x11/childprocess.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

namespace {

class PasteTarget : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool shiftInsert =
            event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier;
        if (!event->matches(QKeySequence::Paste) && !shiftInsert) {
            QWidget::keyPressEvent(event);
            return;
        }
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        const QStringList formats = mime ? mime->formats() : QStringList();
        printf("formats %s\n", formats.join(QLatin1Char(',')).toUtf8().constData());
        printf("text %s\n", mime ? mime->text().toUtf8().toHex().constData() : "");
        printf("uris %s\n",
               mime ? mime->data(QStringLiteral("text/uri-list")).toHex().constData() : "");
        printf("pasted\n");
        fflush(stdout);
    }
};

} // namespace

using namespace scrapwell;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;

    test::quitWhenInputCloses();

    PasteTarget target;
    target.setWindowTitle(args.first());
    target.setFocusPolicy(Qt::StrongFocus);
    target.resize(400, 120);
    target.show();

    test::whenTrue([&] { return target.windowHandle() && target.windowHandle()->isExposed(); },
                   [&] { test::sayReady(target.winId()); });
    return app.exec();
}
