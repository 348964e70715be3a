#!/usr/bin/env bash
# Builds the Debian package build/package/tallomir_<version>_<arch>.deb from a clean copy
# of the source tree (nothing of build/ goes in) and checks it with lintian. Installs what
# it needs first: the packaging tools, then the build dependencies that debian/control names. The last line it prints is the path of the package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --package >&2
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing the build dependencies of debian/control" >&2
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq --no-install-recommends ./ >&2
fi

version=$(dpkg-parsechangelog -S Version)
cmake_version=$(sed -n 's/^project(Tallomir VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ "$version" != "$cmake_version" ]; then
  echo "package.sh: debian/changelog says $version, CMakeLists.txt says $cmake_version" >&2
  exit 1
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
out="$PWD/build/package"
tree="$out/src/tallomir-$version"
deb="$out/tallomir_${version}_${arch}.deb"

rm -rf "$out"
mkdir -p "$tree"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # What git knows of, committed or not, and nothing it ignores.
  git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -C "$tree" -xf -
else
  tar --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
fi

jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
echo "Building $deb (log: $out/build.log)" >&2
if ! (cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -b -us -uc) >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  echo "package.sh: the package build failed, see $out/build.log" >&2
  exit 1
fi
mv "$out/src/tallomir_${version}_${arch}.deb" "$deb"

echo "lintian:" >&2
lintian --fail-on error --info "$deb" >&2 || { echo "package.sh: lintian found errors" >&2; exit 1; }
echo "$deb"
