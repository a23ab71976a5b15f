#!/bin/bash
# One headless kestrel run and its checks, for CTest.
#   run_kestrel.sh KESTREL NAME [set KEY VALUE]... [log REGEX]... [count REGEX N]... [store KEY VALUE]...
#                  [range KEY LO HI]... -- ARGS...
# "set" writes an int into a fresh store before the run; "log" needs a line of the run's log
# to match the extended regex, "count" exactly N such lines (0: none); "store" needs the int
# key to hold VALUE after the run, "range" a value from LO to HI.
# The run has no GL context (MESA_GL_VERSION_OVERRIDE below what the renderer asks for), so it
# plays without drawing and a few minutes of game time take a second or two.
set -u
kestrel=$1 name=$2; shift 2
dir=${TMPDIR:-/tmp}/kestrel-e2e-$name-$$
mkdir -p "$dir" && trap 'rm -rf "$dir"' EXIT
store=$dir/prefs.sqlite log=$dir/run.log
sets=() logs=() counts=() stores=() ranges=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    set) sets+=("$2" "$3"); shift 3 ;;
    log) logs+=("$2"); shift 2 ;;
    count) counts+=("$2" "$3"); shift 3 ;;
    store) stores+=("$2" "$3"); shift 3 ;;
    range) ranges+=("$2" "$3" "$4"); shift 4 ;;
    *) echo "run_kestrel.sh: unknown check \"$1\"" >&2; exit 2 ;;
  esac
done
shift
for ((i = 0; i < ${#sets[@]}; i += 2)); do
  "$kestrel" store set "${sets[i]}" int "${sets[i+1]}" --store "$store" >/dev/null || exit 1
done
MESA_GL_VERSION_OVERRIDE=2.1 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \
  "$kestrel" --headless --seed 1 --fixed-dt 0.02 --store "$store" --log "$log" "$@" >"$dir/out.txt" 2>&1
rc=$?
fail=0
if [ $rc -ne 0 ]; then echo "kestrel exited with $rc"; tail -5 "$dir/out.txt"; fail=1; fi
for re in "${logs[@]}"; do
  if ! grep -Eq -- "$re" "$log"; then echo "no log line matches: $re"; fail=1; fi
done
for ((i = 0; i < ${#counts[@]}; i += 2)); do
  got=$(grep -Ec -- "${counts[i]}" "$log")
  if [ "$got" != "${counts[i+1]}" ]; then echo "log lines matching ${counts[i]}: expected ${counts[i+1]}, got $got"; fail=1; fi
done
for ((i = 0; i < ${#stores[@]}; i += 2)); do
  got=$("$kestrel" store get "${stores[i]}" --store "$store" 2>&1)
  if [ "$got" != "${stores[i+1]}" ]; then echo "store ${stores[i]}: expected ${stores[i+1]}, got $got"; fail=1; fi
done
for ((i = 0; i < ${#ranges[@]}; i += 3)); do
  got=$("$kestrel" store get "${ranges[i]}" --store "$store" 2>&1)
  if ! [[ $got =~ ^-?[0-9]+$ ]] || [ "$got" -lt "${ranges[i+1]}" ] || [ "$got" -gt "${ranges[i+2]}" ]; then
    echo "store ${ranges[i]}: expected ${ranges[i+1]} to ${ranges[i+2]}, got $got"; fail=1
  fi
done
if [ $fail -ne 0 ]; then
  echo "--- last log lines (filtered) ---"
  grep -Ev "fair  b|DirX|DirY|Mobile Controller|info	[0-9.]+$" "$log" | tail -15
fi
exit $fail
