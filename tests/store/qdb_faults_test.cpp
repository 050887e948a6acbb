// The store under failing and dying system calls: each write, flush, truncate, rename, link and
// copy of a change made by the qdb tool, or of the creation of a new store, fails (EIO, ENOSPC,
// a disk that stays full), kills the process before, in the middle of or after it, or cuts the
// power there. After each point the file opens, every committed item reads back, the change is
// all or nothing, and the exit status says which.
#include "faultrun.h"
#include "faultsupport.h"
#include "qdb_fixture.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace {

using namespace qdbtest;
using State = std::map<std::string, std::string>;

// What a reader finds in the file; throws when it does not open.
State readState(const std::string& file) {
    qdb::TQDB db;
    db.SetReadOnly(true);
    db.SetSaveOnClose(false);
    db.SetFileName(file);
    State state;
    std::vector<std::string> list;
    db.ListKeys(list);
    for (const std::string& key : list) {
        db.LocateKey(key);
        db.ReadItem(state[key]);
    }
    return state;
}

// No value: there is no file (opening it for reading would make one).
std::optional<State> stateOf(const std::string& file) {
    if (!std::filesystem::exists(file))
        return std::nullopt;
    return readState(file);
}

std::string describe(const std::optional<State>& s) {
    if (!s)
        return "no file";
    std::string out;
    for (const auto& [key, content] : *s)
        out += key + "(" + std::to_string(content.size()) + ") ";
    return out;
}

class QdbFaults : public StoreTest {
protected:
    std::string store() const { return path("store.qdb"); }

    ChildRun qdbRun(const std::vector<std::string>& args, const std::string& input,
                    const Fault* fault, const std::string& report = {},
                    bool powerLossAtExit = false) {
        std::vector<std::string> argv{QDB_TOOL};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env;
        if (powerLossAtExit)
            env.emplace_back("SCRAPWELL_FAULT_POWERLOSS_AT_EXIT=1");
        return runWithFault(FAULT_HOOK, argv, input, tmp_, fault, report, env);
    }

    // A store with folded items, a gap, and committed changes not yet folded in (a writer that
    // flushed them and died).
    void makeStore() {
        {
            qdb::TQDB db;
            db.SetFileName(store());
            db.AddItem(contentFor("k1", 10), "k1");
            db.AddItem(contentFor("k2", 300), "k2");
            db.AddItem(contentFor("k3", 70000), "k3");
            db.LocateKey("k2");
            db.ReplaceItem(contentFor("k2", 400));
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            qdb::TQDB db;
            db.SetFileName(store());
            db.AddItem(contentFor("j1", 50), "j1");
            db.SyncStore();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        initial_ = readFile(store());
    }

    // The store file as made, and nothing else beside it; or nothing at all.
    void resetStore(bool withStore = true) {
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove(e.path());
        if (withStore)
            writeFile(store(), initial_);
    }

    std::string initial_;
};

struct Scenario {
    const char* name;
    std::vector<std::string> args; // after the command, before FILE
    std::string key;               // KEY operand, if any
    std::string input;
    std::function<void(State&)> change; // before -> after
    bool inPlace = true;                // no rename: the power-loss model applies
    // No file before: the workload program opens the store, which makes an empty one.
    bool creates = false;
};

// One fault point; with powerLossAtExit the power also fails as the process ends.
struct Point {
    Fault fault;
    bool powerLossAtExit = false;
};

std::vector<Point> pointsOf(const std::map<std::string, long>& counts, bool inPlace) {
    static const std::vector<std::string> kinds = {"write",           "pwrite",    "fdatasync",
                                                   "fsync",           "ftruncate", "rename",
                                                   "copy_file_range", "sendfile",  "link"};
    std::vector<Point> points;
    for (const std::string& kind : kinds) {
        const long calls = counts.count(kind) ? counts.at(kind) : 0;
        const bool writes =
            kind == "write" || kind == "pwrite" || kind == "copy_file_range" || kind == "sendfile";
        std::vector<std::string> modes = {"eio", "enospc", "full", "kill", "killafter"};
        if (writes)
            modes.push_back("killmid");
        if (inPlace)
            modes.push_back("powerloss");
        for (long at = 1; at <= calls; ++at) {
            for (const std::string& mode : modes)
                points.push_back({{kind, at, mode}, false});
            // A flush that fails, and the power that fails later: what was reported as kept
            // must be on the disk.
            if (inPlace && (kind == "fdatasync" || kind == "fsync"))
                points.push_back({{kind, at, "eio"}, true});
        }
    }
    if (inPlace)
        points.push_back({{"none", 0, "none"}, true});
    return points;
}

TEST_F(QdbFaults, EveryFailingOrDyingCallLeavesTheChangeAllOrNothing) {
    ASSERT_NO_FATAL_FAILURE(makeStore());
    const State before = readState(store());
    ASSERT_EQ(before.size(), 4u);

    const std::string small = contentFor("n1", 200), large = contentFor("n2", 120000),
                      replaced = contentFor("k2", 500);
    const std::vector<Scenario> scenarios = {
        {"put new", {"put"}, "n1", small, [&](State& s) { s["n1"] = small; }},
        {"put new, content written apart",
         {"put"},
         "n2",
         large,
         [&](State& s) { s["n2"] = large; }},
        {"put replacing", {"put"}, "k2", replaced, [&](State& s) { s["k2"] = replaced; }},
        {"rm", {"rm"}, "k1", "", [](State& s) { s.erase("k1"); }},
        {"pack", {"pack"}, "", "", [](State&) {}, false},
        {"pack --compress", {"pack", "--compress"}, "", "", [](State&) {}, false},
        // No file, or the empty store: never a file that does not open.
        {"create", {}, "", "", [](State& s) { s.clear(); }, true, true},
    };
    const std::string followUp = contentFor("zz", 30);

    int points = 0, problems = 0;
    const auto problem = [&](const std::string& where, const std::string& what) {
        if (++problems <= 20)
            ADD_FAILURE() << where << ": " << what;
    };
    for (const Scenario& sc : scenarios) {
        const std::optional<State> start = sc.creates ? std::nullopt : std::optional(before);
        State after = before;
        sc.change(after);
        std::vector<std::string> args = sc.args;
        args.push_back(store());
        if (!sc.key.empty())
            args.push_back(sc.key);
        const auto run = [&](const Fault* fault, const std::string& report, bool powerLoss) {
            if (!sc.creates)
                return qdbRun(args, sc.input, fault, report, powerLoss);
            std::vector<std::string> env;
            if (powerLoss)
                env.emplace_back("SCRAPWELL_FAULT_POWERLOSS_AT_EXIT=1");
            return runWithFault(FAULT_HOOK, {STORE_WORKLOAD, store()}, "", tmp_, fault, report,
                                env);
        };

        resetStore(!sc.creates);
        const std::string report = root_ + "/counts";
        const ChildRun clean = run(nullptr, report, false);
        ASSERT_EQ(clean.exitCode, 0) << sc.name << ": " << clean.out << clean.err;
        ASSERT_EQ(readState(store()), after) << sc.name;
        const std::map<std::string, long> counts = readCounts(report);
        ASSERT_FALSE(counts.empty()) << "the fault library did not report";

        for (const Point& point : pointsOf(counts, sc.inPlace)) {
            ++points;
            const std::string where = std::string(sc.name) + ", " + point.fault.text() +
                                      (point.powerLossAtExit ? ", power lost at exit" : "");
            resetStore(!sc.creates);
            const ChildRun r = run(&point.fault, {}, point.powerLossAtExit);
            if (!r.killed && r.exitCode != 0 && r.exitCode != 2) {
                problem(where, "exit status " + std::to_string(r.exitCode) + ": " + r.err);
                continue;
            }
            std::optional<State> now;
            try {
                now = stateOf(store());
            } catch (const std::exception& e) {
                problem(where, std::string("the file does not open: ") + e.what());
                continue;
            }
            if (now != start && now != after) {
                problem(where, "neither before nor after: " + describe(now));
                continue;
            }
            // Kept but not confirmed by the drive: a power loss may take it.
            const bool unconfirmed = r.err.find("did not confirm") != std::string::npos;
            if (r.exitCode == 0 && now != after && !(unconfirmed && point.powerLossAtExit))
                problem(where, "success reported, the change is missing: " + r.err);
            if (r.exitCode == 2 && now != start)
                problem(where, "failure reported, the change stays: " + r.out + r.err);
            // A run that ended leaves nothing beside the store; after a killed one the next
            // writer (a new process) tidies up. Either way it goes on from what the file holds.
            const std::vector<std::string> onlyTheStore =
                now ? std::vector<std::string>{"store.qdb"} : std::vector<std::string>{};
            if (!r.killed && filesIn(dir_) != onlyTheStore)
                problem(where, "files are left beside the store");
            try {
                if (r.killed) {
                    const ChildRun next = qdbRun({"put", store(), "zz"}, followUp, nullptr);
                    if (next.exitCode != 0)
                        throw std::runtime_error(next.err);
                } else {
                    qdb::TQDB next;
                    next.SetFileName(store());
                    next.AddItem(followUp, "zz");
                    next.SetFileName("");
                }
            } catch (const std::exception& e) {
                problem(where, std::string("the next writer fails: ") + e.what());
                continue;
            }
            State expected = now.value_or(State{});
            expected["zz"] = followUp;
            if (readState(store()) != expected)
                problem(where, "the next writer loses items");
            if (filesIn(dir_) != std::vector<std::string>{"store.qdb"})
                problem(where, "files are left beside the store after the next writer");
        }
    }
    EXPECT_EQ(problems, 0) << "of " << points << " fault points";
    EXPECT_GT(points, 100);
}

// What the small workload program reports per operation, and what the file holds afterwards
// for a writer that opens it again.
struct FlushCase {
    const char* name;
    std::vector<std::string> ops;
    Fault fault;
    std::vector<std::string> outcomes; // per operation: "ok" or a part of the error message
    State reopened;
    bool powerLossAtExit = false;
};

TEST_F(QdbFaults, AfterAFailedFlushNothingMoreIsWrittenUntilTheStoreIsOpenedAgain) {
    const std::string refused = "is not written to since a flush to the drive failed";
    const std::string flushFailed = "could not be flushed to the drive";
    const std::vector<FlushCase> cases = {
        {"the flush of a sync",
         {"add:a:100", "sync", "add:b:10", "put:a:20", "rm:a", "save", "pack", "close"},
         {"fdatasync", 1, "eio"},
         {"ok", flushFailed, refused, refused, refused, refused, refused, "ok"},
         {{"a", contentFor("a", 100)}}},
        {"the first flush of a fold",
         {"add:a:100", "save", "add:b:10", "sync"},
         {"fdatasync", 1, "eio"},
         {"ok", flushFailed, refused, refused},
         {{"a", contentFor("a", 100)}}},
        {"the second flush of a fold",
         {"add:a:100", "save", "add:b:10"},
         {"fdatasync", 2, "enospc"},
         {"ok", flushFailed, refused},
         {{"a", contentFor("a", 100)}}},
        {"the folder flush after a pack",
         {"add:a:100", "put:a:200", "pack", "add:b:10", "close"},
         {"fsync", 2, "eio"},
         {"ok", "ok", flushFailed, refused, "ok"},
         {{"a", contentFor("a", 200)}}},
        {"opened again, the store is written as before",
         {"add:a:100", "sync", "close", "open", "add:b:10", "close"},
         {"fdatasync", 1, "eio"},
         {"ok", flushFailed, "ok", "ok", "ok", "ok"},
         {{"a", contentFor("a", 100)}, {"b", contentFor("b", 10)}}},
        // The bytes of a failed flush never reach the disk, and a later fold must not make them
        // part of the store: after a power loss the item would read as zeros.
        {"a later save, and then the power fails",
         {"add:a:120000", "sync", "add:b:10", "save"},
         {"fdatasync", 1, "eio"},
         {"ok", flushFailed, refused, refused},
         {},
         true},
    };
    for (const FlushCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            std::filesystem::remove(e.path());
        // A new empty store, made without faults.
        {
            qdb::TQDB db;
            db.SetFileName(store());
        }
        std::vector<std::string> argv{STORE_WORKLOAD, store()};
        argv.insert(argv.end(), c.ops.begin(), c.ops.end());
        std::vector<std::string> env;
        if (c.powerLossAtExit)
            env.emplace_back("SCRAPWELL_FAULT_POWERLOSS_AT_EXIT=1");
        const ChildRun r = runWithFault(FAULT_HOOK, argv, "", tmp_, &c.fault, {}, env);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        std::vector<std::string> lines;
        std::istringstream out(r.out);
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), c.ops.size()) << r.out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (c.outcomes[i] == "ok")
                EXPECT_EQ(lines[i], c.ops[i] + " ok");
            else
                EXPECT_NE(lines[i].find(c.outcomes[i]), std::string::npos)
                    << lines[i] << " should hold: " << c.outcomes[i];
        }
        // Opened again, the store holds what was written before the failure.
        EXPECT_EQ(readState(store()), c.reopened);
    }
}

TEST_F(QdbFaults, ANewStoreWhoseFolderFlushFailsIsNotMade) {
    const Fault fault{"fsync", 2, "eio"};
    const ChildRun r = runWithFault(FAULT_HOOK, {STORE_WORKLOAD, store()}, "", tmp_, &fault);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.out.find("The drive you are trying to access is not ready"), std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(store()));
}

} // namespace
