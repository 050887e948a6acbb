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
    // Installs the handlers; needs no Qt object, so it can run first thing in main. Signals
    // that arrive before a watcher is started wait in the pipe. False when no pipe could be
    // made (the signals then keep their default action).
    static bool installHandlers();

    // One watcher per process, made once the application object exists; it installs the
    // handlers when that was not done yet and restores the previous ones when destroyed.
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

    bool installed() const { return installed_; }
    // From now on terminationRequested is emitted, also for signals that arrived earlier.
    void start();

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

} // namespace scrapwell
