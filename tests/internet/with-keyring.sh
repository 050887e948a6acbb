#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked GNOME Keyring whose files live
# in a temporary folder.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run" "$tmp/data"
export XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/data" HOME="$tmp"
dbus-run-session -- sh -c '
  eval "$(printf "pw\n" | gnome-keyring-daemon --unlock --components=secrets)"
  "$@"' sh "$@"
