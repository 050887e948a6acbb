// Takes the clipboard on command for the capture benchmarks. Each line on standard input is
// "text SIZE SEQ", "words SIZE SEQ" (lines of varied words), "image WIDTH HEIGHT SEQ" (one
// colour) or "shot WIDTH HEIGHT SEQ" (a picture with detail, like a screenshot); the content
// differs with SEQ. It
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
            } else if (words.size() == 3 && words[0] == "words") {
                static const char* const vocabulary[] = {
                    "clipboard", "history", "window", "paste",   "capture", "store",
                    "rules",     "lorem",   "ipsum",  "dolor",   "amet",    "text",
                    "line",      "of",      "the",    "quickly", "brown",   "fox"};
                const qsizetype size = words[1].toLongLong();
                QByteArray text = words[2] + ' ';
                text.reserve(size + 64);
                quint32 state = quint32(words[2].toUInt()) * 2654435761u + 1;
                for (int w = 1; text.size() < size; ++w) {
                    state = state * 1103515245u + 12345u;
                    text += vocabulary[(state >> 16) % 18];
                    text += w % 8 == 0 ? '\n' : ' ';
                }
                mime->setText(QString::fromLatin1(text.left(size)));
            } else if (words.size() == 4 && words[0] == "shot") {
                QImage image(words[1].toInt(), words[2].toInt(), QImage::Format_RGB32);
                const int seq = words[3].toInt();
                for (int y = 0; y < image.height(); ++y) {
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x)
                        line[x] = qRgb((x + seq) & 0xff, (y * 3) & 0xff, ((x ^ y) * 7) & 0xff);
                }
                mime->setImageData(image);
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
