#pragma once
// The commands of scrapwell-cli over one data directory.

#include "cliargs.h"

#include <QString>
#include <stdexcept>

namespace scrapwell {
class SettingsBackend;
}

namespace scrapwell::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;     // no such clip or category, nothing to do
inline constexpr int kExitStoreError = 2; // the store engine or the file system failed
inline constexpr int kExitRunning = 3;    // the application holds the data
inline constexpr int kExitUsage = 64;

inline const QString kRunningMessage =
    QStringLiteral("Scrapwell is running; close it before changing its data.");

// A request that cannot be met: the message goes to standard error.
class CliFailure : public std::runtime_error {
public:
    CliFailure(int status, const QString& message)
        : std::runtime_error(message.toStdString()), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Runs the command; output goes to standard output, messages to standard error. Returns the
// exit status.
int runCommand(const CommandLine& line, SettingsBackend& settings);

} // namespace scrapwell::cli
