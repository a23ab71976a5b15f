#!/bin/bash
# One level's flight in the browser build against the desktop window, both on software GL
# at 960x540, the same seed and the same 0.02 s step, flown straight after the mission
# panel's Fly! (no finger on the controls):
#   bench/web.sh [BUILD_DIR] [SITE_DIR] [LEVEL] [SECONDS] [PAIRS]
#   (defaults build/release, build-web/site, 24, 15, 3)
# - browser: headless Chromium (SwiftShader WebGL 2) by web/test/fps.mjs: frames a second
#   (capped at 60 by the page's animation frames), the game's own time a frame (its wasm and
#   WebGL calls), CPU cores used by the GPU process (SwiftShader) and the renderer (the game).
# - desktop: the window under Xvfb on llvmpipe (at a fixed step it runs unpaced): frames a
#   second and CPU ms a frame (all of llvmpipe's threads) over the flight's frames only: a
#   long and a short run, the difference of the two.
# - the browser once more at a quarter of the pixels (480x270): a frame rate that grows about
#   fourfold says SwiftShader's time goes to filling pixels.
# The pairs alternate browser and desktop, so a change in the machine's load falls on both.
set -u
build=${1:-build/release} site=${2:-build-web/site} level=${3:-24} secs=${4:-15} pairs=${5:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
kestrel=$build/kestrel
[ -x "$kestrel" ] || { echo "no $kestrel: build first" >&2; exit 1; }
[ -f "$site/kestrel.wasm" ] || { echo "no site in $site: scripts/web" >&2; exit 1; }
work=$(mktemp -d) && trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT
export SDL_AUDIODRIVER=dummy

store=$work/level.sqlite
"$kestrel" store set level int "$level" --store "$store" >/dev/null
"$kestrel" store set levelUnlock int "$level" --store "$store" >/dev/null

display=:$((90 + RANDOM % 500))
Xvfb "$display" -screen 0 960x540x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
# The mission panel's Fly! at 960x540 (input scripts count y from the bottom).
printf '2.0 touch 1 began 479 180\n2.1 touch 1 ended 479 180\n' >"$work/fly.input"

# desktop SECONDS_OF_GAME ARGS...: "wall_s cpu_s" of one window run from a copy of the store
desktop() {
  local t=$1; shift
  cp "$store" "$work/run.sqlite"
  /usr/bin/time -f "%e %U %S" -o "$work/time" env DISPLAY="$display" "$kestrel" --store "$work/run.sqlite" \
    --seed 1 --fixed-dt 0.02 --scene GamePlay --width 960 --height 540 --input "$work/fly.input" \
    --log "$work/run.log" --seconds "$t" "$@" >/dev/null 2>&1
  tail -1 "$work/time" | awk '{printf "%s %s\n", $1, $2 + $3}'
}
# desktop_pair LABEL ARGS...: fps and CPU ms a frame over the frames between 4 s and 4 + SECONDS s
desktop_pair() {
  local label=$1; shift
  read -r w1 c1 < <(desktop 4 "$@")
  read -r w2 c2 < <(desktop $((4 + secs)) "$@")
  awk -v l="$label" -v w="$(echo "$w2 - $w1" | bc -l)" -v c="$(echo "$c2 - $c1" | bc -l)" -v f=$((secs * 50)) \
    'BEGIN { printf "desktop %-8s fps %6.1f  cpu ms/frame %6.1f\n", l, f / w, 1000 * c / f }'
}

echo "level $level, 960x540, $secs s a run, load: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq 1 "$pairs"); do
  printf 'browser  %s\n' "$(node --no-experimental-fetch "$root/web/test/fps.mjs" --site "$site" --store "$store" \
    --level "$level" --seconds "$secs" 2>&1 | tail -1)"
  desktop_pair window --max-fps 0
done
printf 'browser  %s\n' "$(node --no-experimental-fetch "$root/web/test/fps.mjs" --site "$site" --store "$store" \
  --level "$level" --seconds "$secs" --width 480 --height 270 2>&1 | tail -1)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
