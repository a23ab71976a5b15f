#!/bin/bash
# Whole-game figures with the --autoplay bot, from the kestrel binary:
#   bench/measure.sh [BUILD_DIR] [SECONDS]   (SECONDS of game time a level at most, 400: every
#   level ends by then; the slowest bot win, level 16, comes at 316 s)
# 1. every level headless at --fixed-dt 0.02 without GL (the simulation's own cost):
#    outcome, game seconds per wall second, CPU ms per frame (median, p99), peak memory;
#    six levels at a time, then the heaviest one alone;
# 2. the heaviest level headless with offscreen GL (llvmpipe; a headless run loads GL only for a
#    screenshot, so this one takes one at the end), the same figures;
# 3. the heaviest level in a 1280x720 window under Xvfb at the display's pace: fps, frame
#    time (median, p99), draw calls; also in real time with no frame cap (--max-fps 0, as
#    Xvfb has no vsync to pace it);
# LEVELS="1 9" limits part 1; HEAVY_LEVEL picks the level of parts 2 and 3 (default 24).
# 4. cold start to the first splash frame: the game's own "First frame after N ms" log line.
# The bot plays the one level (--autoplay-once); the run ends 2 s after its result.
# The frame figures are the bot's own "Autoplay figures" log lines (medians of its 10 s windows).
#
#   bench/measure.sh --vs-gl117 [--install] [BUILD_DIR]
# the window side by side with GL-117's first campaign mission in alternating pairs, and the
# ratios (bench/vs_gl117.sh says how; --install installs gl-117 and xdotool from Debian first).
set -u
[ "${1:-}" = --vs-gl117 ] && { shift; exec "$(dirname "$0")/vs_gl117.sh" "$@"; }
build=${1:-build} secs=${2:-400} heavy=${HEAVY_LEVEL:-24}
kestrel=$build/kestrel
[ -x "$kestrel" ] || { echo "no $kestrel: build first" >&2; exit 1; }
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

# run NAME LEVEL ENV... -- ARGS... : one run; prints its figures line
run() {
  local name=$1 level=$2; shift 2
  local envs=(); while [ "$1" != "--" ]; do envs+=("$1"); shift; done; shift
  local store=$work/$name.sqlite log=$work/$name.log
  "$kestrel" store set level int "$level" --store "$store" >/dev/null
  "$kestrel" store set levelUnlock int "$level" --store "$store" >/dev/null
  /usr/bin/time -f "%M" -o "$work/$name.rss" env "${envs[@]}" "$kestrel" --seed 1 --scene GamePlay --autoplay-once \
    --store "$store" --log "$log" "$@" >/dev/null 2>&1
  local outcome=$(grep -m1 -oE "Level Complete Fun|Game Over Fun" "$log" || echo "none")
  local at=$(grep -m1 -E "Level Complete Fun|Game Over Fun" "$log" | cut -f1)
  # medians over the 10 s windows of: fps, cpu median, cpu p99, draw calls, game s per wall s
  awk -F'\t' -v name="$name" -v outcome="$outcome" -v at="${at:--}" -v rss="$(tail -1 "$work/$name.rss")" '
    $3 ~ /^Autoplay figures/ {
      n++; split($3, w, /[ ,]+/)
      for (i = 1; i in w; i++) {
        if (w[i] == "fps") fps[n] = w[i-1]
        if (w[i] == "cpu") { cm[n] = w[i+3]; cp[n] = w[i+5] }
        if (w[i] == "wall" && w[i+1] == "ms") { wm[n] = w[i+3]; wp[n] = w[i+5] }
        if (w[i] == "draw" && w[i-1] != "gui") dc[n] = w[i+2]
        if (w[i] == "wall" && w[i+1] == "s") sps[n] = w[i+2]
      }
    }
    function med(a,   k, m, t, j) { m = 0; for (k in a) t[++m] = a[k]; if (!m) return "-";
      for (k = 1; k <= m; k++) for (j = k + 1; j <= m; j++) if (t[j] + 0 < t[k] + 0) { x = t[k]; t[k] = t[j]; t[j] = x }
      return t[int((m + 1) / 2)] }
    END { printf "%-14s %-19s %8s  game-s/s %7s  fps %7s  wall ms %6s/%6s  cpu ms %6s/%6s  draws %3s  peak %6.1f MB\n",
          name, outcome, at, med(sps), med(fps), med(wm), med(wp), med(cm), med(cp), med(dc), rss / 1024 }' "$log"
}

echo "== headless, --fixed-dt 0.02, no GL (MESA_GL_VERSION_OVERRIDE=2.1: the renderer runs without drawing)"
for level in ${LEVELS:-$(seq 1 24)}; do
  run "level$level" "$level" MESA_GL_VERSION_OVERRIDE=2.1 SDL_VIDEODRIVER=offscreen -- --headless --fixed-dt 0.02 --seconds "$secs" &
  (( level % 6 == 0 )) && wait
done | sort -V
wait
# Six at a time share the machine's caches and clock; the heaviest level once more, alone.
echo "== the same, level $heavy alone"
run "alone$heavy" "$heavy" MESA_GL_VERSION_OVERRIDE=2.1 SDL_VIDEODRIVER=offscreen -- --headless --fixed-dt 0.02 --seconds "$secs"

echo "== headless, --fixed-dt 0.02, offscreen GL (llvmpipe), level $heavy"
run "gl-level$heavy" "$heavy" SDL_VIDEODRIVER=offscreen -- --headless --fixed-dt 0.02 --seconds 60 \
  --screenshot "$work/gl-level$heavy.png" --at 59

if command -v Xvfb >/dev/null; then
  display=:$((90 + RANDOM % 500))
  Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  echo "== window 1280x720 under Xvfb (llvmpipe), unpaced at --fixed-dt 0.02, level $heavy"
  run "xvfb-level$heavy" "$heavy" DISPLAY="$display" -- --width 1280 --height 720 --fixed-dt 0.02 --seconds 60
  # Xvfb has no vsync, so the loop holds itself to 60 fps; --max-fps 0 lifts that cap.
  echo "== window 1280x720 under Xvfb (llvmpipe), real time, no frame cap, level $heavy"
  run "xvfb-real$heavy" "$heavy" DISPLAY="$display" -- --width 1280 --height 720 --max-fps 0 --seconds 60
  echo "== cold start: the game's \"First frame after N ms\" line (process start to the first splash frame drawn), 7 runs"
  for i in 1 2 3 4 5 6 7; do
    env DISPLAY="$display" "$kestrel" --store "$work/cold.sqlite" --log "$work/cold.log" --frames 3 --width 1280 \
      --height 720 >/dev/null 2>&1
    grep -m1 -o "First frame after [0-9]* ms" "$work/cold.log" | awk '{print $4}'
  done | sort -n | awk '{v[NR] = $1} END {printf "first frame: best %d ms, median %d ms, worst %d ms\n", v[1], v[int((NR + 1) / 2)], v[NR]}'
  kill "$xvfb"
fi
