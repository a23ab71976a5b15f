#!/bin/bash
# Kestrel's window side by side with GL-117's (an open-source flight game from Debian, used as a
# yardstick only): bench/measure.sh --vs-gl117 [--install] [BUILD_DIR]
#   Kestrel: level 24 with the --autoplay bot, real time, no frame cap (--max-fps 0).
#   GL-117:  the first campaign mission ("EAGLE TEST1") at quality 2, view 50, keyboard controls
#            and no input (the jet flies straight ahead), reached through its menus by xdotool.
# Both in a 1280x720 window under Xvfb on Mesa's llvmpipe, in alternating pairs (PAIRS, default 7:
# Kestrel, GL-117, Kestrel, ...), each measured from 5 s to 35 s of play (WINDOW="5 35"; for
# Kestrel from its first frame, for GL-117 from the START MISSION click). bench/frame_probe.c,
# put in front of both with LD_PRELOAD, times every buffer swap and counts the draw calls the
# same way for both; from it: frames per second, frame time median and p99, CPU % (the process's
# CPU clock: every thread, llvmpipe's rasteriser threads included), CPU ms per frame, draw calls
# per frame (median), cold start (process start to the first frame swapped: Kestrel's first
# gameplay frame, GL-117's first intro frame); peak RSS is the process's VmHWM at the window's end
# (the probe's own picture from the middle of the window left out: see frame_probe.c).
# --install installs gl-117 and xdotool with apt-get first. KEEP=DIR keeps each run's frames,
# a picture from the middle of each window (to see what was measured) and the logs.
set -u
install=0
[ "${1:-}" = --install ] && { install=1; shift; }
build=${1:-build/release}
pairs=${PAIRS:-7}
read -r from to <<<"${WINDOW:-5 35}"
here=$(cd "$(dirname "$0")" && pwd)
kestrel=$build/kestrel
gl117=/usr/games/gl-117
[ -x "$kestrel" ] || { echo "no $kestrel: build first" >&2; exit 1; }
if [ $install -eq 1 ]; then
  apt-get install -y gl-117 xdotool >/dev/null || { echo "apt-get install gl-117 xdotool failed" >&2; exit 1; }
fi
for tool in "$gl117" xdotool Xvfb cc; do
  command -v "$tool" >/dev/null || { echo "no $tool (bench/measure.sh --vs-gl117 --install installs gl-117 and xdotool)" >&2; exit 1; }
done
work=$(mktemp -d)
display=:$((90 + RANDOM % 500))
cleanup() { [ -n "${game:-}" ] && kill -KILL "$game" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cc -O2 -shared -fPIC "$here/frame_probe.c" -o "$work/frame_probe.so" -ldl || exit 1
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display SDL_AUDIODRIVER=dummy

# GL-117 reads ~/.gl-117/conf; a home of its own for these runs.
mkdir -p "$work/home/.gl-117"
cat >"$work/home/.gl-117/conf" <<'EOF'
 width = 1280
 height = 720
 bpp = 32
 fullscreen = 0
 quality = 2
 view = 50
 dithering = 1
 antialiasing = 1
 specialeffects = 1
 dynamiclighting = 1
 sound = 0
 music = 0
 controls = 0
 difficulty = 1
 brightness = 0
 physics = 0
EOF
"$kestrel" store set level int 24 --store "$work/k.sqlite" >/dev/null
"$kestrel" store set levelUnlock int 24 --store "$work/k.sqlite" >/dev/null

# The probe's clock (CLOCK_MONOTONIC, ns) of the newest frame in FILE, or 0.
last_frame() { tail -n 1 "$1" 2>/dev/null | awk '$1 != "start" { print $1; exit } { print 0 }'; }
first_frame() { awk 'NR == 2 { print $1 }' "$1" 2>/dev/null; }
# now_mono FILE: this moment on the probe's clock (the start line holds realtime - monotonic)
now_mono() { awk -v now="$(date +%s%N)" 'NR == 1 { printf "%.0f\n", now - $3; exit }' "$1"; }
# wait_for FILE NS: until the game has swapped a frame at or after NS (or 60 s have passed)
wait_for() {
  local i
  for i in $(seq 600); do
    [ "$(last_frame "$1")" -ge "$2" ] 2>/dev/null && return 0
    kill -0 "$game" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# finish NAME FILE START_NS: the window's figures from the probe's lines, and the peak RSS
finish() {
  local name=$1 file=$2 start=$3
  local ws=$((start + from * 1000000000)) we=$((start + to * 1000000000))
  wait_for "$file" "$we"
  local hwm
  hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$game/status" 2>/dev/null)
  kill -KILL "$game" 2>/dev/null
  wait "$game" 2>/dev/null
  game=
  awk -v name="$name" -v ws="$ws" -v we="$we" -v hwm="${hwm:-0}" '
    NR == 1 { started = $2; next }
    $1 == "hwm" { if ($2 > hwm) hwm = $2; next }   # the peak before a picture the probe took
    NR == 2 { cold = ($1 - started) / 1e6 }
    $1 >= ws && $1 <= we {
      if (n) { dt[n] = ($1 - lastw) / 1e6 }
      if (!n) { w0 = $1; c0 = $2 }
      lastw = $1; lastc = $2; dc[++n] = $3
    }
    function sort(a, m,   i, j, x) { for (i = 2; i <= m; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x } }
    END {
      if (n < 10) { printf "%s: only %d frames in the window\n", name, n > "/dev/stderr"; exit 1 }
      m = n - 1; sort(dt, m); sort(dc, n)
      wall = (lastw - w0) / 1e9; cpu = (lastc - c0) / 1e9
      printf "%s fps %.1f frame_ms %.2f p99_ms %.2f cpu_pct %.0f cpu_ms_per_frame %.2f draws %d peak_mib %.1f cold_ms %.0f\n",
        name, m / wall, dt[int((m + 1) / 2)], dt[int(m * 0.99 + 0.999)], 100 * cpu / wall, 1000 * cpu / m,
        dc[int((n + 1) / 2)], hwm / 1024, cold
    }' "$file"
}

kestrel_run() {
  local i=$1 f=$work/kestrel$1.frames
  cp "$work/k.sqlite" "$work/k$i.sqlite"
  env LD_PRELOAD="$work/frame_probe.so" FRAME_PROBE_OUT="$f" FRAME_PROBE_SHOT="$work/kestrel$i-" \
    FRAME_PROBE_SHOT_AT=$(((from + to) / 2)) "$kestrel" --seed 1 --scene GamePlay --autoplay \
    --store "$work/k$i.sqlite" --log "$work/kestrel$i.log" --width 1280 --height 720 --max-fps 0 \
    --seconds $((to + 30)) >/dev/null 2>&1 &
  game=$!
  wait_for "$f" 1 || { echo "kestrel run $i drew nothing" >&2; return 1; }
  finish kestrel "$f" "$(first_frame "$f")"
}

gl117_run() {
  local i=$1 f=$work/gl117-$1.frames try
  # The mission starts at the START MISSION click; the picture is taken by the probe's
  # clock from the first frame, so it is placed after the menus (about 6 s) + mid-window.
  # On a loaded machine GL-117 now and then finds no X display at its start: try again.
  for try in 1 2 3; do
    env HOME="$work/home" LD_PRELOAD="$work/frame_probe.so" FRAME_PROBE_OUT="$f" \
      FRAME_PROBE_SHOT="$work/gl117-$i-" FRAME_PROBE_SHOT_AT=$((6 + (from + to) / 2)) \
      "$gl117" >"$work/gl117-$i.log" 2>&1 &
    game=$!
    wait_for "$f" 1 && break
    kill -KILL "$game" 2>/dev/null
    wait "$game" 2>/dev/null
    game=
    [ $try -eq 3 ] && { echo "gl-117 run $i drew nothing: $(tail -n 1 "$work/gl117-$i.log")" >&2; return 1; }
    sleep 1
  done
  local first
  first=$(first_frame "$f")
  wait_for "$f" $((first + 1500000000)) || return 1
  xdotool mousemove 640 360 key Return           # past the intro
  sleep 1.5
  xdotool mousemove 200 155 click 1              # CAMPAIGN
  sleep 1
  xdotool mousemove 700 153 click 1              # the first mission
  sleep 1.5
  xdotool mousemove 880 525 click 1              # START MISSION
  finish gl-117 "$f" "$(now_mono "$f")"
}

echo "== Kestrel level 24 (bot) vs GL-117 first campaign mission (quality 2), 1280x720 under Xvfb, llvmpipe"
echo "   $pairs alternating pairs, window ${from}-${to} s; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$pairs"); do
  for side in kestrel gl117; do
    ${side}_run "$i" >>"$work/runs.txt" && tail -n 1 "$work/runs.txt"
  done
done
echo "   load after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP" && cp "$work"/*.frames "$work"/*.png "$work"/*.log "$KEEP/" 2>/dev/null; fi

# Medians per side, and Kestrel's over GL-117's.
awk '
  { side = $1; runs[side]++; for (i = 2; i < NF; i += 2) { key[i] = $i; v[side, $i, runs[side]] = $(i + 1) } }
  function med(side, k,   n, i, j, x, a) {
    n = runs[side]; for (i = 1; i <= n; i++) a[i] = v[side, k, i] + 0
    for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  END {
    printf "\n| median of %d runs | Kestrel | GL-117 | Kestrel / GL-117 |\n|---|---|---|---|\n", runs["kestrel"]
    split("fps frame_ms p99_ms cpu_pct cpu_ms_per_frame draws peak_mib cold_ms", ks, " ")
    split("frames per second|frame time median (ms)|frame time p99 (ms)|CPU % (all threads)|CPU per frame (ms, all threads)|draw calls per frame|peak RSS (MiB)|cold start to the first frame (ms)", names, "|")
    for (i = 1; i in ks; i++) {
      k = med("kestrel", ks[i]); g = med("gl-117", ks[i])
      printf "| %s | %.4g | %.4g | %.2f× |\n", names[i], k, g, g ? k / g : 0
    }
  }' "$work/runs.txt"
