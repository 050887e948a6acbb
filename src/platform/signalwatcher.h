#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread, so that they end the
// application through its ordinary close. The handler only writes the signal number to a
// pipe (async-signal-safe); a socket notifier reads it in the event loop.

#include <QObject>

class QSocketNotifier;

namespace scrapwell {

class SignalWatcher : public QObject {
    Q_OBJECT
public:
    // One watcher per process; it installs the handlers and restores the previous ones when
    // destroyed.
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

    bool installed() const { return installed_; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

} // namespace scrapwell
