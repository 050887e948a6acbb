#pragma once
// The common part of the small X clients the tests run as child processes: they tell the test
// when they are ready on standard output and end when the test closes their standard input.

#include <QCoreApplication>
#include <QFile>
#include <QMimeData>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace scrapwell::test {

// Ends the application once standard input closes, so that a test that dies leaves no client.
inline void quitWhenInputCloses() {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, [input] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input->setEnabled(false);
            QCoreApplication::quit();
        }
    });
}

// Calls done once condition holds, checking every 20 ms.
inline void whenTrue(std::function<bool()> condition, std::function<void()> done) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, condition, done] {
        if (condition()) {
            timer->stop();
            done();
        }
    });
    timer->start(20);
}

// Sets each FORMAT=FILE of formatFiles to the bytes of FILE; false on a malformed argument or a
// file that cannot be read.
inline bool setFormatsFromFiles(QMimeData& mime, const QStringList& formatFiles) {
    for (const QString& arg : formatFiles) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        QFile file(arg.mid(eq + 1));
        if (eq <= 0 || !file.open(QIODevice::ReadOnly))
            return false;
        mime.setData(arg.left(eq), file.readAll());
    }
    return true;
}

// "ready <window id>" (0 for none) on standard output.
inline void sayReady(WId id) {
    printf("ready %llu\n", static_cast<unsigned long long>(id));
    fflush(stdout);
}

} // namespace scrapwell::test
