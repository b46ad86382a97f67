#!/usr/bin/env bash
# Debian 12 packages the build, the program and the tests need (desktop-file-utils,
# appstream and dpkg-dev validate the installed desktop entry and metainfo, and let
# CPack derive the Debian package's dependencies; clang and libclang-rt-14-dev,
# which holds libFuzzer and the sanitizers' run-time, build the fuzz targets;
# qt6-tools-dev (CMake's LinguistTools) and qt6-l10n-tools (lrelease, lupdate)
# build the English translation; qt6-translations-l10n gives the Japanese window
# Qt's own buttons and file dialogs in Japanese).
set -euo pipefail
packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
          libgl-dev fonts-noto-cjk xdg-utils iproute2
          desktop-file-utils appstream dpkg-dev clang libclang-rt-14-dev
          qt6-tools-dev qt6-l10n-tools qt6-translations-l10n)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
