#!/usr/bin/env bash
# Installs what is missing, builds, and starts Scrapwell. Without a display it starts the
# application on a virtual X display (Xvfb) and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh

app=build/src/app/scrapwell
if [[ ! -x $app ]]; then
    echo "The application is not part of this build yet; the store tool is at build/tools/qdb/qdb."
    exec build/tools/qdb/qdb --help
fi
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "No display found: starting Scrapwell on a virtual X display (Xvfb)."
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$app"
fi
exec "$app"
