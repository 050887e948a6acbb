#pragma once
// The line-edit helper process of the X11 tests (inputhelper.cpp): a window with a line edit
// that reports its window id once shown and every change of its text.

#include "children.h"
#include "platform/windowhandle.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace scrapwell::test {

// The line-edit helper: its window and every text it reported.
class EditHelper {
public:
    ~EditHelper() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // Starts it and waits for its window; 0 when that fails.
    WindowHandle start(const QString& title, const QString& clipboard = {}) {
        QStringList args{title};
        if (!clipboard.isEmpty())
            args.append(clipboard);
        process_.start(QStringLiteral(SCRAPWELL_X11_INPUT_HELPER), args);
        if (!process_.waitForStarted(kWaitMs))
            return kNoWindow;
        waitUntil([&] {
            read();
            return window_ != kNoWindow || process_.state() == QProcess::NotRunning;
        });
        return window_;
    }
    // The last text the line edit had; empty before any change.
    QString text() {
        read();
        return text_;
    }
    // Waits until the line edit holds expected.
    bool waitForText(const QString& expected) {
        return waitUntil([&] { return text() == expected; });
    }

private:
    void read() {
        buffer_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = buffer_.indexOf('\n')) >= 0) {
            const QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            if (line.startsWith("ready "))
                window_ = line.mid(6).toULongLong();
            else if (line.startsWith("text "))
                text_ = QString::fromUtf8(QByteArray::fromHex(line.mid(5)));
        }
    }

    QProcess process_;
    QByteArray buffer_;
    WindowHandle window_ = kNoWindow;
    QString text_;
};

} // namespace scrapwell::test
