#pragma once
// Runs a program as a child process with the fault library preloaded (faulthook.cpp), and reads
// back how many calls of each kind a clean run made.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qdbtest {

// One call made to fail or die: the at-th call of kind (1 = the first) in the given mode.
struct Fault {
    std::string kind;
    long at = 0;
    std::string mode;
    std::string text() const { return kind + " #" + std::to_string(at) + " " + mode; }
};

struct ChildRun {
    int exitCode = -1; // -1 when it did not exit
    bool killed = false;
    std::string out, err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs argv with standard input from `input`; work files of the child go to tmpDir. With a
// fault, that call fails or kills the child; with a report file, the child writes its counts.
inline ChildRun runWithFault(const std::string& hook, const std::vector<std::string>& argv,
                             const std::string& input, const std::string& tmpDir,
                             const Fault* fault, const std::string& report = {},
                             const std::vector<std::string>& extraEnv = {}) {
    const std::string in = tmpDir + "/.stdin", out = tmpDir + "/.stdout", err = tmpDir + "/.stderr";
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fdIn = ::open(in.c_str(), O_RDONLY);
        const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdErr, 2);
        ::setenv("TMPDIR", tmpDir.c_str(), 1);
        ::setenv("LD_PRELOAD", hook.c_str(), 1);
        ::unsetenv("SCRAPWELL_FAULT_CALL");
        ::unsetenv("SCRAPWELL_FAULT_REPORT");
        if (fault != nullptr) {
            ::setenv("SCRAPWELL_FAULT_CALL", fault->kind.c_str(), 1);
            ::setenv("SCRAPWELL_FAULT_AT", std::to_string(fault->at).c_str(), 1);
            ::setenv("SCRAPWELL_FAULT_MODE", fault->mode.c_str(), 1);
        }
        if (!report.empty())
            ::setenv("SCRAPWELL_FAULT_REPORT", report.c_str(), 1);
        // A sanitized child: its leak check at every exit would make a sweep of hundreds of
        // runs slow; the programs' own tests check their leaks.
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            ::setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
        for (const std::string& e : extraEnv)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// The counts a clean run wrote: kind -> calls.
inline std::map<std::string, long> readCounts(const std::string& report) {
    std::map<std::string, long> counts;
    std::istringstream in(slurp(report));
    std::string kind;
    long n = 0;
    while (in >> kind >> n)
        counts[kind] = n;
    return counts;
}

} // namespace qdbtest
