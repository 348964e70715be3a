#!/usr/bin/env bash
# Installs what Tallomir needs to build, test and run on Debian 12; with --package instead
# only the tools that build, check and try the Debian package (its build dependencies come
# from debian/control, see scripts/package.sh). Safe to run again: packages already present
# are left alone and apt is not asked at all.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n qt6-gtk-platformtheme
  libsqlite3-dev libicu-dev
  libzip-dev libpugixml-dev zlib1g-dev libxlsxwriter-dev libreoffice-calc-nogui
  libgtest-dev googletest
  python3 python3-dbf python3-dbfread python3-openpyxl
  xvfb xauth imagemagick fonts-dejavu-core poppler-utils
)
for option in "$@"; do
  case "$option" in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    # The Debian package: its build, its checks and the clean root its test installs into.
    --package) packages=(build-essential debhelper dpkg-dev git lintian desktop-file-utils debootstrap) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
