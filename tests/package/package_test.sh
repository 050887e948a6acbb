#!/usr/bin/env bash
# The Debian package of a build tree: made with CPack, its file list, its computed
# dependencies, the desktop entry, the manual pages, and the installed program started by its
# menu entry's Exec line, where F1 opens the installed manual in the desktop's browser.
#
# usage: package_test.sh BUILD-DIR WORK-DIR EXPECTED-FILE-LIST
set -euo pipefail
build=$(realpath "$1")
work=$2
expected=$(realpath "$3")
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# ---- the package
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1 ||
    { cat cpack.log; fail "cpack"; }
debs=(out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Package) == scrapwell ]] || fail "package name"

# Exactly the files we ship, no more (no test programs, no headers), no fewer.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v "/$" | LC_ALL=C sort >files.txt
diff -u "$expected" files.txt || fail "the package's file list differs from $expected"

# Dependencies computed from the executables, plus the SVG icon engine Qt loads itself.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# libqt6webenginewidgets6 comes from the web pane's module alone; libcurl4 and libsecret-1-0
# are opened by the first e-mail.
for needed in libc6 libqt6widgets6 libqt6gui6 libqt6core6 libhunspell libqt6svg6 \
    libqt6webenginewidgets6 libcurl4 libsecret-1-0; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed"
done
[[ $depends != *-dev* ]] || fail "Depends names a development package"

root=$work/root
dpkg-deb -x "$deb" "$root"
for exe in scrapwell scrapwell-cli qdb; do
    [[ -x $root/usr/bin/$exe ]] || fail "$exe is not executable"
    file -b "$root/usr/bin/$exe" | grep -q 'not stripped' && fail "$exe is not stripped"
done

# ---- the desktop entry and the manual pages
entry=$root/usr/share/applications/scrapwell.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate"
grep -qx 'Icon=scrapwell' "$entry" || fail "the entry's icon"
# KWin matches the entry to the running program by the full path in Exec.
grep -qx 'Exec=/usr/bin/scrapwell' "$entry" || fail "the entry's Exec is not the installed path"
grep -q '^X-KDE-Wayland-Interfaces=.*org_kde_kwin_fake_input' "$entry" || fail "the entry's KDE interfaces"
[[ -f $root/usr/share/icons/hicolor/scalable/apps/scrapwell.svg ]] || fail "the SVG icon"
for page in scrapwell scrapwell-cli qdb; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
        "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man page $page: $warnings"
done
# The tools run from the package, and their pages know every command they list.
check_commands() { # tool page command...
    local tool=$1 page=$2
    shift 2
    "$root/usr/bin/$tool" --help >"$tool.help" 2>&1 || true
    MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null >"$page.man"
    for command in "$@"; do
        grep -Eq "^  $command( |$)" "$tool.help" || fail "$tool --help lacks $command"
        grep -Eq "^ +$command( |$)" "$page.man" || fail "man page $page lacks $command"
    done
}
check_commands qdb qdb info ls cat put rm pack verify
check_commands scrapwell-cli scrapwell-cli categories list show add export

# ---- the installed program, started as the menu starts it
home=$work/home
mkdir -p "$home"/{config,data/applications,run,tmp,bin}
chmod 700 "$home/run"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_RUNTIME_DIR=$home/run TMPDIR=$home/tmp
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER
unset DBUS_SESSION_BUS_ADDRESS
# The desktop's browser for HTML: a script that writes down what it was asked to open.
opened=$work/opened.txt
cat >"$home/bin/testbrowser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" >>'$opened'
SCRIPT
chmod +x "$home/bin/testbrowser"
cat >"$XDG_DATA_HOME/applications/testbrowser.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Test Browser
Exec=$home/bin/testbrowser %f
MimeType=text/html;
ENTRY
printf '[Default Applications]\ntext/html=testbrowser.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

exec 5>"$work/display.txt"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >xvfb.log 2>&1 &
pids+=($!)
exec 5>&-
for _ in $(seq 100); do [[ -s $work/display.txt ]] && break; sleep 0.1; done
[[ -s $work/display.txt ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display.txt")
export QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# The window manager must be managing the screen before the program maps its window: start
# it again if it could not open the display the first time.
for _ in 1 2 3; do
    openbox >openbox.log 2>&1 &
    wm=$!
    pids+=($wm)
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break 2
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.1
    done
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { cat openbox.log; fail "openbox did not start"; }

exec_line=$(sed -n 's/^Exec=//p' "$entry")
# The entry names the installed path; here the package is unpacked under $root.
[[ $exec_line == /* ]] && exec_line=$root$exec_line
PATH="$root/usr/bin:$PATH" $exec_line >app.log 2>&1 &
app=$!
pids+=($app)
# The splash shows under the same title first and vanishes: press F1 in the main window once
# it is in front, again until the browser was asked.
for _ in $(seq 60); do
    kill -0 "$app" 2>/dev/null || { cat app.log; fail "scrapwell ended"; }
    # More than one window may carry the title for a moment (the splash on its way out): try
    # each one that takes the focus.
    for window in $(xdotool search --onlyvisible --name '^Scrapwell$' 2>/dev/null || true); do
        if timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 &&
            [[ $(xdotool getactivewindow 2>/dev/null) == "$window" ]]; then
            xdotool key --clearmodifiers F1
            for _ in $(seq 20); do [[ -s $opened ]] && break 3; sleep 0.1; done
        fi
    done
    sleep 1
done
if [[ ! -s $opened ]]; then
    # What was on the screen, for the report.
    cat app.log
    echo "windows named Scrapwell: $(xdotool search --name Scrapwell 2>/dev/null | tr '\n' ' ')"
    for w in $(xdotool search --name Scrapwell 2>/dev/null); do
        echo "window $w: $(xwininfo -id "$w" 2>/dev/null | grep -E 'Map State|geometry' | tr -s ' \n' ' ')"
    done
    echo "in front: $(xdotool getactivewindow getwindowname 2>/dev/null)"
    echo "window manager: $(ps -o stat=,args= -p "$wm" 2>/dev/null || echo gone)"; cat openbox.log
    echo "state of the program: $(ps -o stat=,wchan= -p "$app")"
    fail "F1 opened nothing"
fi
[[ $(readlink "/proc/$app/exe") == "$root/usr/bin/scrapwell" ]] || fail "not the packaged program"
manual=$root/usr/share/scrapwell/scrapwell.html
grep -qx "$manual\|file://$manual" "$opened" || fail "F1 opened $(cat "$opened"), not $manual"

kill -TERM "$app"
for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "scrapwell did not end on SIGTERM"
wait "$app" || fail "scrapwell ended with status $?"
echo "package test passed: $deb"
