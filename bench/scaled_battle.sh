#!/bin/bash
# The scaled battle's curve (bench/scaled_battle_bench.cpp): N jets of the last level's kinds
# hunting each other headless, N = 25 ... 3,200 at one density, each N in a process of its
# own. Prints, per N, the thread CPU time of a frame (median and 99th percentile over 10 s of
# game time), the median per jet, and the log-log slope of the median from N to the next N
# and from 200 to 3,200 (1.0: twice the jets cost twice as much).
#   bench/scaled_battle.sh [BUILD_DIR] [N...]      (BUILD_DIR defaults to build/release)
set -euo pipefail
build=${1:-build/release}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(25 50 100 200 400 800 1600 3200)
bench=$build/kestrel_bench
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
echo "load: $(uptime | sed 's/.*load average: //')"
for n in "${sizes[@]}"; do
    "$bench" --benchmark_filter="BM_ScaledBattle/$n/" --benchmark_format=json 2>/dev/null
done | python3 -c '
import json, math, sys
text = sys.stdin.read()
rows = []
dec = json.JSONDecoder()
i = 0
while i < len(text):
    j = text.find("{", i)
    if j < 0: break
    doc, i = dec.raw_decode(text, j)
    for b in doc.get("benchmarks", []):
        n = int(b["name"].split("/")[1])
        rows.append((n, b["frame_us_median"], b["frame_us_p99"], b["us_per_jet"], b["jets_alive"]))
rows.sort()
print("%6s %12s %12s %10s %8s %8s" % ("jets", "median us", "p99 us", "us/jet", "alive", "slope"))
for k, (n, med, p99, per, alive) in enumerate(rows):
    slope = "" if k == 0 else "%.2f" % (math.log(med / rows[k-1][1]) / math.log(n / rows[k-1][0]))
    print("%6d %12.1f %12.1f %10.2f %8.0f %8s" % (n, med, p99, per, alive, slope))
by = {r[0]: r for r in rows}
if 200 in by and 3200 in by:
    print("slope 200 -> 3200: %.2f" % (math.log(by[3200][1] / by[200][1]) / math.log(16)))
'
