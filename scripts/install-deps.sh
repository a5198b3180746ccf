#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running the tool need: Qt 6, and Qt 5 for the
# build that is kept for it, each with its translation tools (lupdate, lrelease).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-tools-dev qt6-l10n-tools
    qtbase5-dev qtbase5-dev-tools qtbase5-private-dev qttools5-dev qttools5-dev-tools
    libusb-1.0-0-dev umockdev libumockdev-dev
    libsqlite3-dev libfreetype-dev libfontconfig1-dev libpng-dev fonts-noto-cjk
    libssl-dev zlib1g-dev
    procps xvfb xauth x11-apps x11-utils imagemagick xdotool xclip
    lintian
    ansible-core
)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
