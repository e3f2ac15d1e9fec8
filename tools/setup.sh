#!/usr/bin/env bash
# Installs the Debian packages the game, its tools and its tests build against.
# Idempotent and quiet when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config clang-format
  libsdl2-dev libepoxy-dev libglm-dev libbullet-dev nlohmann-json3-dev libstb-dev
  libfreetype-dev fonts-dejavu-core libcpp-httplib-dev libssl-dev ca-certificates libtinygltf-dev
  libosmium2-dev libprotozero-dev zlib1g-dev libbz2-dev libexpat1-dev liblz4-dev
  libgtest-dev libgmock-dev
  clang libclang-rt-dev llvm
  xvfb xauth libgl1-mesa-dri libegl-mesa0
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: not root and no sudo; install these as root: ${missing[*]}" >&2
    exit 1
  fi
  SUDO="sudo"
fi
# env passes the setting through sudo, which drops the caller's environment.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
