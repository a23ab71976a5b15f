#!/bin/bash
# The headless start, timed as a whole process: start-up, two frames of GamePlay, exit.
#   bench/headless_start.sh [BUILD_DIR] [RUNS] [OTHER_BUILD_DIR]
# BUILD_DIR defaults to build/release, RUNS to 15. With OTHER_BUILD_DIR (a build to compare
# with, e.g. of an older commit) the two run in turn, A B A B ..., each with its own cache
# folder (warmed by one run first), and the ratios are taken pair by pair: pairs keep the
# ratio meaningful while the machine's load drifts. Per side: the median and the range of
# wall, CPU (user + system, every thread) and peak RSS; then the median of A/B per pair.
# Instructions do not move with the load; for those:
#   valgrind --tool=callgrind BUILD_DIR/kestrel --headless --scene GamePlay --fixed-dt 0.02 --frames 2 ...
set -euo pipefail
a=${1:-build/release}
runs=${2:-15}
b=${3:-}
for d in "$a" ${b:+"$b"}; do [ -x "$d/kestrel" ] || { echo "no $d/kestrel: build first" >&2; exit 1; }; done
work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
echo "load: $(uptime | sed 's/.*load average: //')"
python3 - "$work" "$runs" "$a" ${b:+"$b"} <<'PY'
import os, statistics, sys, time
work, runs, builds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
null = os.open(os.devnull, os.O_RDWR)
def run(i, build):
    env = dict(os.environ, XDG_CACHE_HOME=f"{work}/cache{i}")
    cmd = [f"{build}/kestrel", "--headless", "--scene", "GamePlay", "--fixed-dt", "0.02", "--frames", "2",
           "--store", f"{work}/store{i}.sqlite", "--log", f"{work}/log{i}.txt"]
    start = time.monotonic()
    pid = os.posix_spawn(cmd[0], cmd, env, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
    _, status, use = os.wait4(pid, 0)
    wall = time.monotonic() - start
    if status != 0: sys.exit(f"{build}/kestrel exited with status {status >> 8}")
    return wall * 1000, (use.ru_utime + use.ru_stime) * 1000, use.ru_maxrss / 1024
for i, build in enumerate(builds): run(i, build)  # warms the caches
got = [[] for _ in builds]
for _ in range(runs):
    for i, build in enumerate(builds): got[i].append(run(i, build))
def row(name, xs):
    return f"{name:<12} {statistics.median(xs):8.1f} {min(xs):8.1f} {max(xs):8.1f}"
for i, build in enumerate(builds):
    print(f"{'AB'[i]} = {build}/kestrel ({runs} runs)     median      min      max")
    for k, name in enumerate(["wall ms", "cpu ms", "peak MiB"]):
        print(row(name, [r[k] for r in got[i]]))
if len(builds) == 2:
    for k, name in enumerate(["wall", "cpu", "peak"]):
        print(f"A/B {name:<8} {statistics.median(x[k] / y[k] for x, y in zip(got[0], got[1])):8.3f} (median of the pairs)")
PY
