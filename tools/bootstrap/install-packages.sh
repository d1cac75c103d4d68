#!/usr/bin/env bash
# Installs the Debian packages the builds and their test runs need, and only
# those that are missing, so that a second run costs nothing. (The kernel presets
# need the cross binutils' dlltool and python3 for the image tools.)
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 python3
  wine64 wine xvfb xauth x11-utils
  libasound2-dev alsa-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "bootstrap: all packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: missing packages: ${missing[*]}" >&2
  echo "bootstrap: run as root (or install them with apt-get) and try again" >&2
  exit 1
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# wine64 named explicitly: alone, the wine package would pull the 32-bit loader, which cannot
# run here; with wine64 in the same request it only adds the wine, wineboot, ... commands.
apt-get install -y -qq --no-install-recommends "${missing[@]}"
