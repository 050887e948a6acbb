#pragma once
// What the X11 capture benchmarks share: a private X server, another program owning the
// clipboard there (capture_clipboard_owner, taking it on command) and one "xclip -o" of what
// it offers. Files that use it are built with CLIPBOARD_OWNER_EXECUTABLE naming the owner.

#include "../../tests/platform/x11/xsession.h"

#include <QProcess>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace scrapwell::bench {

// Seconds of one "xclip -o" of target from the clipboard, process start included; negative
// when xclip failed.
inline double xclipSeconds(const QString& target) {
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", target});
    if (!xclip.waitForFinished(60000) || xclip.exitCode() != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class OwnerSession {
public:
    ~OwnerSession() { stopOwner(); }

    // Before the application object: the display it connects to.
    bool startDisplay() {
        QString error;
        if (!session_.start(&error)) {
            fprintf(stderr, "no X session: %s\n", qPrintable(error));
            return false;
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return true;
    }

    // With the application object: the owner, whose standard input takes the commands.
    QProcess* startOwner() {
        owner_ = std::make_unique<QProcess>();
        owner_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        owner_->start(QStringLiteral(CLIPBOARD_OWNER_EXECUTABLE), {});
        if (!owner_->waitForStarted(10000)) {
            fprintf(stderr, "the clipboard owner did not start\n");
            owner_.reset();
        }
        return owner_.get();
    }

    // Before the application object goes.
    void stopOwner() {
        if (!owner_)
            return;
        owner_->closeWriteChannel();
        if (!owner_->waitForFinished(10000))
            owner_->kill();
        owner_.reset();
    }

private:
    test::XSession session_;
    std::unique_ptr<QProcess> owner_;
};

} // namespace scrapwell::bench
