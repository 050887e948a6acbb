#!/usr/bin/env bash
# Installs what is missing, builds the application and its two tools (not the tests), and
# starts Scrapwell. Without a display it starts the application on a virtual X display (Xvfb)
# and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh scrapwell scrapwell-cli qdb

app=build/src/app/scrapwell
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "No display found: starting Scrapwell on a virtual X display (Xvfb)."
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$app"
fi
exec "$app"
