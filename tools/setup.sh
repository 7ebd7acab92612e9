#!/usr/bin/env bash
# Installs what the project needs on Debian 12, if it is missing. Idempotent and quiet.
# Everything the builds, the programs and the tests use is listed here: a package
# installed by hand on one machine is missing on the next. (A compiler cache, where
# installed, only speeds builds up: tools/build.sh does without.)
set -euo pipefail
pkgs=(
  cmake ninja-build g++ clang libclang-rt-14-dev googletest
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine64 fonts-wine xvfb xdotool xclip x11-utils imagemagick
  python3 python3-pytest python3-cryptography python3-cryptography-vectors python3-pil
  python3-pyte tmux
  zlib1g-dev libpng-dev libssl-dev openssl osslsigncode iproute2 util-linux
  rapidjson-dev
  stress-ng
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
