#!/usr/bin/env python3
"""Start of the real scrapwell executable under a private Xvfb over a large history.

Times each start from exec to the X server's MapNotify of the main window: the first top-level
window mapped that is not the splash screen (seen by xev on the root window; no window manager,
so the map is the program's own), in wall time and in the program's CPU time then (all
threads; steadier on a busy machine). Reads the resident memory a second after it. Every start gets a fresh profile and a fresh
copy of the history, written once per run with the store API (startup_bench --write-history).
With several executables the starts alternate, so that the machine's noise falls on each alike.

  bench/ui/realstart.py --history-tool build/bench/ui/startup_bench \\
      build/src/app/scrapwell /other/build/src/app/scrapwell --runs 5 --clips 100000
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

DEFAULT_CATEGORY = "000001000000Scrapwell"


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    sys.exit("no free X display")


def start_xvfb():
    n = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not os.path.exists(f"/tmp/.X11-unix/X{n}"):
        if time.monotonic() > deadline or xvfb.poll() is not None:
            sys.exit("Xvfb did not start")
        time.sleep(0.02)
    return xvfb, f":{n}"


def profile(root, history):
    """A private profile whose settings name a copy of the history."""
    os.makedirs(root, mode=0o700)
    for sub in ("run", "config/VELDRA", "data", "tmp"):
        os.makedirs(os.path.join(root, sub), mode=0o700)
    data = os.path.join(root, "data", "Scrapwell")
    shutil.copytree(history, data)
    conf = os.path.join(root, "config", "VELDRA", "Scrapwell.conf")
    fd = os.open(conf, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write(f"[Settings]\nDataDir={data}\nDefCat={DEFAULT_CATEGORY}\nMaxSeq=000001\n")
    return {
        "XDG_RUNTIME_DIR": os.path.join(root, "run"),
        "XDG_CONFIG_HOME": os.path.join(root, "config"),
        "XDG_DATA_HOME": os.path.join(root, "data"),
        "TMPDIR": os.path.join(root, "tmp"),
    }


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def cpu_seconds(pid):
    """The CPU time of all threads of pid so far (schedstat: nanoseconds on the CPU)."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return total / 1e9


def start_once(exe, history, display, work):
    root = tempfile.mkdtemp(prefix="start-", dir=work)
    env = dict(os.environ)
    env.update(profile(os.path.join(root, "p"), history))
    env["DISPLAY"] = display
    env["QT_QPA_PLATFORM"] = "xcb"
    env.pop("WAYLAND_DISPLAY", None)
    watcher = subprocess.Popen(["stdbuf", "-oL", "xev", "-display", display, "-root", "-event",
                                "substructure"], stdout=subprocess.PIPE, text=True, env=env)
    # A short pause is enough for xev to select its events.
    time.sleep(0.3)
    began = time.monotonic()
    app = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = None
    mapped = None
    for line in watcher.stdout:
        if line.startswith("MapNotify"):
            mapped = time.monotonic() - began
            cpu = cpu_seconds(app.pid)
        elif mapped is not None and "window 0x" in line:
            # The splash screen shows first; the main window is the first other one.
            window = line.split("window ")[-1].split(",")[0]
            kind = subprocess.run(["xprop", "-display", display, "-id", window,
                                   "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True).stdout
            if "SPLASH" not in kind:
                seconds = (mapped, cpu)
                break
            mapped = None
    watcher.kill()
    watcher.wait()
    time.sleep(1.0)
    rss = resident_mb(app.pid) if app.poll() is None else float("nan")
    app.send_signal(signal.SIGTERM)
    try:
        app.wait(30)
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()
    shutil.rmtree(root, ignore_errors=True)
    return seconds or (float("nan"), float("nan")), rss


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("executables", nargs="+")
    parser.add_argument("--history-tool", required=True, help="startup_bench")
    parser.add_argument("--clips", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="scrapwell-realstart-")
    os.chmod(work, 0o700)
    xvfb = None
    try:
        history = os.path.join(work, "history")
        subprocess.run([args.history_tool, "--write-history", history, str(args.clips)],
                       check=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        os.remove(os.path.join(history, "complete"))
        xvfb, display = start_xvfb()
        figures = {exe: ([], [], []) for exe in args.executables}
        # One start of each first, not counted: page cache and font cache warm.
        for exe in args.executables:
            start_once(exe, history, display, work)
        for _ in range(args.runs):
            for exe in args.executables:
                (seconds, cpu), rss = start_once(exe, history, display, work)
                figures[exe][0].append(seconds)
                figures[exe][1].append(cpu)
                figures[exe][2].append(rss)
        first = None
        for exe, (times, cpus, rss) in figures.items():
            median, cpu = statistics.median(times), statistics.median(cpus)
            first = first or (median, cpu)
            print(f"{exe}\n  start s (wall): median {median:.3f}  runs "
                  + " ".join(f"{t:.3f}" for t in times)
                  + f"\n  start s (CPU, all threads): median {cpu:.3f}  runs "
                  + " ".join(f"{t:.3f}" for t in cpus)
                  + f"\n  resident MB: median {statistics.median(rss):.1f}"
                  + f"\n  ratio to the first: wall {median / first[0]:.3f}, "
                  + f"CPU {cpu / first[1]:.3f}")
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
