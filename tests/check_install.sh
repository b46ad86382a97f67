#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed tree:
# the files and only those, the desktop entry and the metainfo validated, the
# icons' sizes, and the installed program keeping its side files per user
# although root could write beside it.
# Usage: check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
id=io.github.rezarudo.REZarudo
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/kxsim
  bin/rezarudo
  share/applications/$id.desktop
  share/icons/hicolor/256x256/apps/$id.png
  share/icons/hicolor/48x48/apps/$id.png
  share/metainfo/$id.metainfo.xml
  share/rezarudo/DARir.HLP
  share/rezarudo/DARir_en.HLP
)
[ -x "$build/kxctl" ] && expected+=(bin/kxctl)
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$wanted") <(echo "$actual"))"
for program in "$prefix"/bin/*; do
  [ -x "$program" ] || fail "$program is not executable"
done

desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Name=REZarudo' "$desktop" || fail "desktop entry name"
grep -q '^Comment\[ja\]=' "$desktop" || fail "no Japanese comment"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not installed"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry icon"

metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo" >&2
  fail "metainfo"
}
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release is not $version"

# A PNG's width and height are the two big-endian words from byte 16.
for size in 48 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
                  awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x$h"
done

"$prefix/bin/kxsim" --help >/dev/null || fail "installed kxsim does not start"

# The installed program, started and closed as its close box would: the
# settings and the address history go to the user's configuration folder,
# and bin/ stays as installed (root could write there).
home=$work/home
mkdir -p "$home"
before=$(ls -A "$prefix/bin")
XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
  QT_QPA_PLATFORM=offscreen "$prefix/bin/rezarudo" >"$work/out.txt" 2>&1 &
pid=$!
# Closing goes through its SIGTERM handler: wait until it is installed.
# (Up to two minutes: a sanitizer build on a loaded machine starts slowly.)
for _ in $(seq 1200); do
  caught=$(sed -n 's/^SigCgt:\s*//p' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$caught" ] && (( (16#$caught >> 14) & 1 )) && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/out.txt" >&2; fail "rezarudo ended at start"; }
  sleep 0.1
done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || { cat "$work/out.txt" >&2; fail "rezarudo did not end cleanly (exit status $status)"; }
pid=
[ -f "$home/config/REZarudo/rezarudo.INI" ] || fail "no settings in the user's folder"
[ -f "$home/config/REZarudo/RIViz.bak" ] || fail "no address history in the user's folder"
[ "$(ls -A "$prefix/bin")" = "$before" ] || fail "the program wrote into bin/"
echo "install tree ok: ${#expected[@]} files"
