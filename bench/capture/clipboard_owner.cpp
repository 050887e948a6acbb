// Takes the clipboard on command for the capture latency benchmark. Each line on standard
// input is "text SIZE SEQ" or "image WIDTH HEIGHT SEQ"; the content differs with SEQ. It
// answers "t0 NS", the steady clock in nanoseconds just before the selection changed hands.
// With --wayland it owns the clipboard of $WAYLAND_DISPLAY through data control instead.
#include "platform/wayland/waylandsession.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    const bool wayland = argc > 1 && strcmp(argv[1], "--wayland") == 0;
    if (wayland)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    std::unique_ptr<scrapwell::WaylandSession> session;
    if (wayland)
        session = std::make_unique<scrapwell::WaylandSession>();
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QGuiApplication::quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            auto* mime = new QMimeData;
            if (words.size() == 3 && words[0] == "text") {
                // ASCII, so that characters and bytes agree.
                QByteArray text = words[2] + ' ';
                const qsizetype size = words[1].toLongLong();
                while (text.size() < size)
                    text += "clipboard capture latency probe text\n";
                mime->setText(QString::fromLatin1(text.left(size)));
            } else if (words.size() == 4 && words[0] == "image") {
                QImage image(words[1].toInt(), words[2].toInt(), QImage::Format_RGB32);
                image.fill(QColor::fromRgb(QRgb(0x203040 + words[3].toInt())));
                mime->setImageData(image);
            } else {
                delete mime;
                continue;
            }
            const auto t0 = std::chrono::steady_clock::now().time_since_epoch();
            if (session)
                session->clipboard.setMimeData(std::unique_ptr<QMimeData>(mime));
            else
                QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
            printf("t0 %lld\n",
                   static_cast<long long>(
                       std::chrono::duration_cast<std::chrono::nanoseconds>(t0).count()));
            fflush(stdout);
        }
    });
    return app.exec();
}
