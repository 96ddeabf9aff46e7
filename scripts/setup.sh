#!/usr/bin/env bash
# Installs, idempotently, every Debian package that building, testing and running Quillmesh needs,
# and the further packages named as arguments (scripts/screenshot.sh asks for imagemagick).
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build mold pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-translations-l10n
  qt6-svg-dev qt6-multimedia-dev qtkeychain-qt6-dev libqt6sql6-sqlite
  libqt6svg6 qt6-image-formats-plugins
  zlib1g-dev libdeflate-dev libssl-dev openssl libgl-dev
  libbenchmark-dev
  desktop-file-utils shared-mime-info xvfb xauth xdotool trayer dbus gnome-keyring fonts-dejavu-core fonts-droid-fallback
  breeze-icon-theme famfamfam-flag-gif
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
