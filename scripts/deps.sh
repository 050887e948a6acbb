#!/usr/bin/env bash
# Installs the Debian packages Scrapwell needs to build, run and test.
# Idempotent: asks dpkg first and calls apt-get only for what is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  # libraries
  qt6-base-dev qt6-tools-dev qt6-multimedia-dev qt6-webengine-dev qt6-svg-dev libgl-dev
  libpcre2-dev libcurl4-openssl-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev
  libxtst-dev libx11-dev libxfixes-dev libhunspell-dev hunspell-en-us zlib1g-dev
  # spell checker dictionaries: British English is the checker's default language
  hunspell-en-gb
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev liblz4-dev libicu-dev libreoffice-writer-nogui
  libreoffice-calc-nogui
  xvfb xauth xdotool xclip openbox trayer x11-utils python3-aiosmtpd imagemagick poppler-utils
  # terminals the paste tests paste into: xterm and a VTE terminal
  xterm lxterminal
  # the accessibility bus, where the caret of other programs is read and the screen-reader
  # test reads the main window
  at-spi2-core dbus-daemon python3-pyatspi
  # the SMTP password in the desktop's secret store; a keyring for its tests
  libsecret-1-dev gnome-keyring libsecret-tools
  # installing and packaging: icon sizes, the Debian package, its checks, opening the help
  librsvg2-bin dpkg-dev file desktop-file-utils man-db xdg-utils
  # the Wayland backend: the client library and scanner; a headless compositor with XWayland,
  # the other clipboard program and a native GTK window for its tests
  libwayland-dev wayland-protocols plasma-wayland-protocols libxkbcommon-dev sway xwayland
  wl-clipboard wtype gir1.2-gtk-3.0 python3-gi
  # a compositor without data control, where Scrapwell falls back to XWayland
  weston
  # KDE's compositor, headless: its fake input and window management
  kwin-wayland
  # xhost: the app tests let root onto the XWayland of the test compositor
  x11-xserver-utils
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing missing Debian packages: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
