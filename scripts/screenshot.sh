#!/usr/bin/env bash
# Takes the screenshot of the main window shown in the README (docs/screenshot.png): builds,
# then runs Scrapwell with a private profile on a virtual X display (Xvfb and openbox) and
# copies a clip of each kind into it through the real clipboard capture, from a text window in
# front: plain text, rich text, part of a web page with its address, a picture and a file
# list. The welcome clip and a few categories complete the picture.
#
#   scripts/screenshot.sh [--no-build] [OUTPUT.png]
#
# BUILD_DIR names the build folder to take the programs from (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=1
if [[ ${1:-} == --no-build ]]; then
    build=0
    shift
fi
output=${1:-docs/screenshot.png}
[[ $output == /* ]] || output=$root/$output
build_dir=${BUILD_DIR:-build}
[[ $build_dir == /* ]] || build_dir=$root/$build_dir
if ((build)); then
    scripts/build.sh scrapwell qdb capture_x11_offer
fi
app=$build_dir/src/app/scrapwell
qdb=$build_dir/tools/qdb/qdb
offer=$build_dir/tests/capture/capture_x11_offer
for program in "$app" "$qdb" "$offer"; do
    [[ -x $program ]] || { echo "missing $program: build first" >&2; exit 1; }
done
for tool in Xvfb openbox xdotool xclip import; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/deps.sh" >&2; exit 1; }
done

# A private profile, owner-only, removed at the end with everything started here.
shared_umask=$(umask)
umask 077
profile=$(mktemp -d "${TMPDIR:-/tmp}/scrapwell-shot.XXXXXX")
mkdir -p "$profile"/{run,config,data,tmp,files}
export XDG_RUNTIME_DIR=$profile/run XDG_CONFIG_HOME=$profile/config
export XDG_DATA_HOME=$profile/data TMPDIR=$profile/tmp
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
data=$XDG_DATA_HOME/Scrapwell
settings=$XDG_CONFIG_HOME/VELDRA/Scrapwell.conf
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$profile"
}
trap cleanup EXIT

# A free display number.
display=99
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1100x720x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The main window's id once it shows; empty after 30 seconds.
main_window() {
    for _ in $(seq 150); do
        local id
        id=$(xdotool search --onlyvisible --name '^Scrapwell$' 2>/dev/null | head -n 1) || true
        [[ -n $id ]] && { echo "$id"; return; }
        sleep 0.2
    done
}
start_app() {
    "$app" >"$profile/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    window=$(main_window)
    [[ -n $window ]] || { echo "Scrapwell did not show its window" >&2; cat "$profile/app.log" >&2; exit 1; }
}
stop_app() {
    kill -TERM "$app_pid"
    wait "$app_pid" || true
}

# First run: the data directory, the default category and the welcome clip.
start_app
stop_app

# A few more categories (own id, parent id, name), the tree rebuilt from them at the next
# start, and a window layout that shows every pane.
add_category() { printf '\0\0\0\0' | "$qdb" put "$data/categories.qdb" "N00000$1"; }
add_category 000002000000Work
add_category 000003000000Recipes
add_category 000004000002Projects
add_category 000005000002Meetings
rm -f "$data/cats.dat"
python3 - "$settings" <<'EOF'
import sys
path = sys.argv[1]
values = {"Width": "1000", "Height": "620", "Left": "20", "Top": "20", "VSplit": "170",
          "HSplit": "250", "Col0": "230", "Col2": "125", "Col3": "150", "Col5": "220",
          "ExpandOnStart": "True"}
lines = open(path).read().splitlines()
out, section = [], None
for line in lines:
    if line.startswith("["):
        section = line.strip()
    elif section == "[Settings]" and line.split("=", 1)[0] in values:
        continue
    out.append(line)
    if line.strip() == "[Settings]":
        out += [f"{k}={v}" for k, v in values.items()]
open(path, "w").write("\n".join(out) + "\n")
EOF

start_app

# The window the copies come from, in front, as an editor would be.
coproc source { exec "$offer" window "Notes - Text Editor"; }
pids+=("$source_PID")
read -r ready source_window <&"${source[0]}"
[[ $ready == ready ]] || { echo "the source window did not show" >&2; exit 1; }
xdotool windowactivate --sync "$source_window" >/dev/null 2>&1 || true
sleep 0.5

# Each copy is owned until the next one takes the clipboard; the capture reads it at once.
copy() { # TYPE FILE
    xclip -quiet -selection clipboard -t "$1" -i "$2" >/dev/null 2>&1 &
    pids+=($!)
    sleep 2
}
# The offering program runs while its standard input is open: a pipe nobody writes to.
mkfifo "$profile/hold"
exec 3<>"$profile/hold"
offer_formats() { # FORMAT=FILE...
    "$offer" offer "$@" <&3 >/dev/null 2>&1 &
    pids+=($!)
    sleep 2
}

files=$profile/files
printf 'Quarterly report.odt\n' >"$files/Quarterly report.odt"
printf 'Budget 2026.ods\n' >"$files/Budget 2026.ods"
printf 'file://%s\r\nfile://%s\r\n' "$files/Quarterly%20report.odt" "$files/Budget%202026.ods" \
    >"$files/uris"
copy text/uri-list "$files/uris"

convert -size 320x200 gradient:'#4a90d9'-'#f5f7fa' -fill '#1d3557' -pointsize 28 \
    -gravity center -annotate 0 'Scrapwell' "$files/picture.png"
copy image/png "$files/picture.png"

printf '<p>Clipboard managers keep a <b>history</b> of what you copy.</p>' >"$files/page.html"
printf 'Clipboard managers keep a history of what you copy.' >"$files/page.txt"
address='https://example.org/articles/clipboard-history'
printf '%s' "$address" | iconv -f UTF-8 -t UTF-16LE >"$files/address"
offer_formats "text/html=$files/page.html" "text/plain=$files/page.txt" \
    "text/x-moz-url-priv=$files/address"

printf 'Call the printer vendor on Monday about the toner order.\nAsk for the 2026 price list.' \
    >"$files/note.txt"
copy text/plain "$files/note.txt"

printf '%s' '{\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red200\green40\blue40;}'\
'\f0\fs28 {\b Shopping list}\par \fs22 - coffee beans\par - {\cf1 olive oil}\par - {\i fresh basil}\par}' \
    >"$files/list.rtf"
printf 'Shopping list\n- coffee beans\n- olive oil\n- fresh basil' >"$files/list.txt"
offer_formats "text/rtf=$files/list.rtf" "text/plain=$files/list.txt"

# The main window in front, showing the newest clip.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
sleep 2
umask "$shared_umask"
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
stop_app
echo "$output"
