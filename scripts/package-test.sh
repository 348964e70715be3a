#!/usr/bin/env bash
# Builds the Debian package and tries it the way an office would: installed into a clean
# Debian 12 root, run by a normal user with an empty home. The user makes a demo tree and
# configuration with tallomir-demo, sees the stock list with tallomir-cli show, and the
# window starts; the menu entry passes desktop-file-validate; removing the package leaves
# nothing of it behind. The clean root is made once with debootstrap from the Debian
# mirror of the apt sources and kept under build/package-test/; downloaded packages are
# kept there too, so a second run needs the network only for apt's lists.
# Needs root (debootstrap, chroot, mounts).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  echo "package-test.sh: needs root for debootstrap and chroot; run it with sudo" >&2
  exit 2
fi

deb=$(scripts/package.sh | tail -n 1)
[ -f "$deb" ] || { echo "package-test.sh: package.sh gave no package" >&2; exit 1; }

work="$PWD/build/package-test"
base="$work/base"
root="$work/root"
archives="$work/archives"
mkdir -p "$work" "$archives/partial"

# The first Debian mirror of the apt sources (one-line or deb822), not the security one.
mirror() {
  local uri
  uri=$( { grep -hsE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
             | awk '{for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) {print $i; break}}';
           grep -hsE '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}'; } \
         | grep -v -- '-security' | head -n 1 || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

if [ ! -x "$base/usr/bin/apt-get" ]; then
  rm -rf "$base" "$base.tmp"
  echo "Making a clean Debian 12 root in $base (once)" >&2
  debootstrap --variant=minbase bookworm "$base.tmp" "$(mirror)" >"$work/debootstrap.log" 2>&1 \
    || { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
  mv "$base.tmp" "$base"
fi

# Everything mounted below the test root, deepest first. A run that was killed may have
# left its mounts behind: the root is never deleted while /dev is bound inside it.
mounts_below() {
  awk -v r="$root/" 'index($2 "/", r) == 1 {print $2}' /proc/self/mounts | sort -r
}
remove_root() {
  local m
  for m in $(mounts_below); do umount "$m" 2>/dev/null || umount -l "$m"; done
  if [ -n "$(mounts_below)" ]; then
    echo "package-test.sh: still mounted below $root, not removing it" >&2
    return 1
  fi
  rm -rf "$root"
}
trap remove_root EXIT

remove_root
cp -a "$base" "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind "$archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
as_user() {
  chroot --userspec=clerk:clerk "$root" env -i HOME=/home/clerk PATH=/usr/bin:/bin LANG=C.UTF-8 \
    sh -c "cd /home/clerk && $1"
}
fail() { echo "package-test.sh: FAILED: $*" >&2; exit 1; }

echo "Installing $(basename "$deb") into the clean root" >&2
in_root apt-get update -qq >&2
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" desktop-file-utils >"$work/install.log" 2>&1 \
  || { tail -n 30 "$work/install.log" >&2; fail "the package did not install"; }

in_root desktop-file-validate /usr/share/applications/tallomir.desktop || fail "desktop-file-validate"
for file in /usr/bin/tallomir /usr/bin/tallomir-cli /usr/bin/tallomir-demo /usr/share/tallomir/alx_ost.alx \
            /usr/share/tallomir/alx_edizm.alx /usr/share/icons/hicolor/scalable/apps/tallomir.svg \
            /usr/share/icons/hicolor/48x48/apps/tallomir.png /usr/share/man/man1/tallomir-cli.1.gz \
            /usr/share/tallomir/guide/user-guide.md /usr/share/tallomir/guide/main-window.png; do
  [ -f "$root$file" ] || fail "$file is not installed"
done

# A normal user with an empty home.
in_root useradd -M -d /home/clerk -s /bin/sh clerk
mkdir "$root/home/clerk"
in_root chown clerk:clerk /home/clerk

as_user 'tallomir-demo --out ~/acc --config ~/.config/tallomir' >&2 || fail "tallomir-demo"
[ -f "$root/home/clerk/.config/tallomir/tallomir.cfg" ] || fail "no ~/.config/tallomir/tallomir.cfg"
as_user 'tallomir-cli --help' | grep -qF 'Файл настроек: /home/clerk/.config/tallomir/tallomir.cfg' \
  || fail "tallomir-cli --help does not name ~/.config/tallomir/tallomir.cfg"

as_user 'tallomir-cli show' >"$work/show.txt" || fail "tallomir-cli show"
head -n 1 "$work/show.txt" | grep -q '^Номенкл\.' || fail "the stock list has no caption row"
for kind in 1 2 0 3 4; do
  awk -F '\t' -v k="$kind" 'NR > 1 && substr($2, 1, 1) == k {found = 1} END {exit !found}' "$work/show.txt" \
    || fail "the stock list has no rows of kind $kind"
done
[ -f "$root/home/clerk/.cache/tallomir/Temp1/ost.dbf" ] || fail "no snapshot in ~/.cache/tallomir/Temp1"
as_user 'tallomir-cli show --store 3 --extended' | awk -F '\t' 'NR == 1 && NF == 8 {ok = 1} END {exit !ok}' \
  || fail "tallomir-cli show --store 3 --extended"

# The window starts (offscreen) and stays up until it is stopped.
set +e
as_user 'QT_QPA_PLATFORM=offscreen timeout 5 tallomir' >"$work/window.log" 2>&1
code=$?
set -e
[ "$code" -eq 124 ] || { cat "$work/window.log" >&2; fail "tallomir ended by itself with code $code"; }

stray=$(find "$root/usr" -newer "$root/tmp/$(basename "$deb")" -name 'tallomir.*' -o -newer "$root/tmp/$(basename "$deb")" -name 'Temp[0-9]*')
[ -z "$stray" ] || fail "files written under /usr: $stray"

in_root apt-get purge -y -qq tallomir >>"$work/install.log" 2>&1 || fail "apt-get purge tallomir"
[ ! -e "$root/usr/share/tallomir" ] && [ ! -e "$root/usr/bin/tallomir" ] || fail "the package left files behind"

rows=$(($(wc -l <"$work/show.txt") - 1))
echo "package test: installed, demo made, $rows stock rows shown, window started, entry valid, removed"
echo "1 passed, 0 failed"
