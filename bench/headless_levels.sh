#!/bin/bash
# Every level headless with the bot, one run at a time, as a whole process:
#   bench/headless_levels.sh [BUILD_DIR] [LEVEL...]     (BUILD_DIR defaults to build/release)
# Per level: the outcome, the game seconds the run covered (the bot quits 2 s after the
# result), the process's wall and CPU seconds from start to exit, game seconds per wall
# second and per CPU second with the start-up included, the bot's own 10-s windows (the
# median and the lowest of their game seconds per wall second), the "First frame after N ms"
# line (process start to the first frame), and the peak RSS.
# A run ends at 400 s of game time at most (every level's result comes before).
set -euo pipefail
build=${1:-build/release}
shift || true
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=($(seq 1 24))
kestrel=$build/kestrel
[ -x "$kestrel" ] || { echo "no $kestrel: build first" >&2; exit 1; }
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
# timed OUT CMD...: CMD's wall, user and system seconds to the microsecond and its peak RSS
# in KiB, into OUT (/usr/bin/time gives hundredths: a short level's run is 0.05 s).
timed() {
    python3 - "$@" <<'PY'
import os, sys, time
out, cmd = sys.argv[1], sys.argv[2:]
null = os.open(os.devnull, os.O_RDWR)
start = time.monotonic()
pid = os.posix_spawn(cmd[0], cmd, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
_, _, use = os.wait4(pid, 0)
wall = time.monotonic() - start
with open(out, "w") as f:
    f.write(f"{wall:.6f} {use.ru_utime:.6f} {use.ru_stime:.6f} {use.ru_maxrss}\n")
PY
}
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
echo "load: $(uptime | sed 's/.*load average: //')"
printf "%-6s %-8s %7s %7s %7s %9s %9s %8s %8s %6s %7s\n" level outcome game-s wall-s cpu-s game/wall game/cpu "win med" "win min" "first" "rss MB"
for level in "${levels[@]}"; do
    store=$work/l$level.sqlite log=$work/l$level.log
    "$kestrel" store set level int "$level" --store "$store" >/dev/null
    "$kestrel" store set levelUnlock int "$level" --store "$store" >/dev/null
    timed "$work/time" "$kestrel" --seed 1 --scene GamePlay --autoplay-once --headless \
        --fixed-dt 0.02 --seconds 400 --store "$store" --log "$log"
    read -r wall user sys rss < <(tail -1 "$work/time")
    awk -F'\t' -v level="$level" -v wall="$wall" -v cpu="$(echo "$user + $sys" | bc)" -v rss="$rss" '
        $3 ~ /^(Level Complete Fun|Game Over Fun)/ && !outcome { outcome = ($3 ~ /Complete/) ? "won" : "lost" }
        $3 ~ /^First frame after/ { split($3, f, " "); first = f[4] }
        $3 ~ /^Autoplay figures/ { n = split($3, w, /[ ,]+/); for (i = 1; i <= n; i++) if (w[i] == "wall" && w[i+1] == "s") win[++k] = w[i+2] + 0 }
        { end = $1 + 0 }
        END {
            for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (win[j] < win[i]) { t = win[i]; win[i] = win[j]; win[j] = t }
            printf "%-6s %-8s %7.1f %7.3f %7.3f %9.0f %9.0f %8s %8s %6s %7.1f\n", level, outcome ? outcome : "none", end, wall, cpu,
                   end / wall, (cpu > 0 ? end / cpu : 0), k ? win[int((k + 1) / 2)] : "-", k ? win[1] : "-", first, rss / 1024 }' "$log"
done
