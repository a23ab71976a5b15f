#!/usr/bin/env bash
# The installed game, away from the build tree.
#   install_test.sh tree BUILD_DIR   cmake --install into a scratch prefix: the layout, the desktop
#                                    entry and metainfo through their validators, the icons
#   install_test.sh deb BUILD_DIR    CPack's .deb, unpacked with dpkg -x into a scratch root
# Then, in both, the installed binary checks its content (--validate) and plays a headless level,
# and the log must name the installed content folder. Exit 77 (skipped): no dpkg for the .deb.
set -euo pipefail
mode=$1 build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

case $mode in
tree)
  root=$work/prefix
  cmake --install "$build" --prefix "$root" >"$work/install.out" || { cat "$work/install.out"; fail "cmake --install"; }
  bin=$root/bin/kestrel share=$root/share
  ;;
deb)
  command -v dpkg >/dev/null && command -v dpkg-shlibdeps >/dev/null || { echo "no dpkg / dpkg-dev: skipped"; exit 77; }
  (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.out" 2>&1) \
    || { cat "$work/cpack.out"; fail "cpack"; }
  deb=$(ls "$work"/pkg/kestrel_*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  [ -n "$depends" ] || fail "the package names no dependencies"
  for lib in libsdl2 libsqlite3 fonts-dejavu-core; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
  done
  ! grep -Eq -- '-dev( |,|$)' <<<"$depends" || fail "Depends names a -dev package: $depends"
  root=$work/root
  dpkg -x "$deb" "$root"
  bin=$root/usr/bin/kestrel share=$root/usr/share
  ;;
*) fail "mode is tree or deb, not $mode" ;;
esac

for f in "$bin" "$share/kestrel/settings.json" "$share/kestrel/scenes" "$share/applications/kestrel.desktop" \
  "$share/metainfo/org.kestrel.Kestrel.metainfo.xml" "$share/man/man6/kestrel.6"; do
  [ -e "$f" ] || fail "not installed: ${f#$work/}"
done
for size in 16 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/kestrel.png
  [ -s "$png" ] || fail "no ${size}px icon"
  # A PNG of that size: the IHDR's width and height, big-endian, at bytes 16..23.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}px icon is ${w}x${h}"
done
if [ "$mode" = tree ]; then
  desktop-file-validate "$share/applications/kestrel.desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net "$share/metainfo/org.kestrel.Kestrel.metainfo.xml" || fail "appstreamcli validate"
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$share/man/man6/kestrel.6" 2>/dev/null | grep -q -- "--assets" || fail "the man page does not render"
  fi
fi

# Run from an unrelated folder, so nothing is found by accident in the working directory.
cd "$work"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen XDG_STATE_HOME=$work/state XDG_DATA_HOME=$work/data
"$bin" --version | grep -Eq '^kestrel [0-9]+\.[0-9]+' || fail "--version"
"$bin" --validate --log "$work/validate.log" >"$work/validate.out" 2>&1 || { cat "$work/validate.out"; fail "--validate"; }
grep -qx ok "$work/validate.out" || fail "--validate did not print ok"
"$bin" --headless --scene GamePlay --seed 1 --fixed-dt 0.02 --seconds 4 --store "$work/s.sqlite" \
  --log "$work/play.log" >"$work/play.out" 2>&1 || { tail -20 "$work/play.out"; fail "the headless level"; }
want="Content from \"$share/kestrel\" (installed)"
for log in validate play; do
  grep -qF "$want" "$work/$log.log" || { grep -m3 Content "$work/$log.log" || true; fail "the $log log does not name $share/kestrel"; }
done
grep -q "Kestrel started" "$work/play.log" || fail "the level did not start"
echo "install $mode: ok"
