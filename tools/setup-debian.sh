#!/usr/bin/env bash
# Installs what building and testing the program needs on Debian 12. Run it as
# the desktop user: only the package installation runs as root (through sudo
# when the user may use it, otherwise su asks for root's password), so the
# build and the program that follow stay the user's.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqcustomplot-dev libgl-dev
    libbenchmark-dev clang libclang-rt-14-dev iproute2 desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

[ ${#missing[@]} -gt 0 ] || exit 0

install=(env DEBIAN_FRONTEND=noninteractive sh -c
         'apt-get update -qq && apt-get install -y -qq --no-install-recommends "$@"' sh "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
    "${install[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -v; then
    sudo "${install[@]}"
else
    echo "Installing ${missing[*]} needs root: enter root's password." >&2
    su root -c "$(printf '%q ' "${install[@]}")"
fi
