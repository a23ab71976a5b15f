#!/usr/bin/env bash
# A recorded run replays to the same end.
#   record_replay.sh KESTREL RUN_DIGEST INPUT fixed    headless, --fixed-dt 0.02
#   record_replay.sh KESTREL RUN_DIGEST INPUT window   a window under Xvfb without a fixed step: the
#                                                      recording holds every frame's length
# Level 1 is played from INPUT with --record, then --replay'ed from a copy of the store it started
# from; the two stores must be equal in every key and the two logs in every line that does not time
# this machine (scripts/run_digest --compare, the determinism test's comparison).
set -uo pipefail
kestrel=$1 digest=$2 input=$3 mode=$4
dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-replay.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export SDL_AUDIODRIVER=dummy
for kv in "level 1" "levelUnlock 1" "score 0"; do
  set -- $kv
  "$kestrel" store set "$1" int "$2" --store "$dir/start.sqlite" >/dev/null || exit 1
done
cp "$dir/start.sqlite" "$dir/rec.sqlite"
cp "$dir/start.sqlite" "$dir/rep.sqlite"
bullets0=600  # the reserve a fresh store starts with

case $mode in
fixed)
  run=(env SDL_VIDEODRIVER=offscreen MESA_GL_VERSION_OVERRIDE=2.1 "$kestrel" --headless)
  "${run[@]}" --scene GamePlay --seed 5 --fixed-dt 0.02 --seconds 14 --input "$input" \
    --record "$dir/run.rec" --store "$dir/rec.sqlite" --log "$dir/rec.log" >"$dir/rec.out" 2>&1 \
    || { tail -5 "$dir/rec.out"; fail "the recorded run"; }
  grep -q '^# fixed-dt 0.02$' "$dir/run.rec" || fail "the recording does not say its fixed step"
  ;;
window)
  command -v xvfb-run >/dev/null || { echo "no xvfb-run: skipped"; exit 77; }
  run=(xvfb-run -a -s "-screen 0 1280x720x24" "$kestrel")
  "${run[@]}" --scene GamePlay --seed 5 --seconds 12 --input "$input" \
    --record "$dir/run.rec" --store "$dir/rec.sqlite" --log "$dir/rec.log" >"$dir/rec.out" 2>&1 \
    || { tail -5 "$dir/rec.out"; fail "the recorded window run"; }
  grep -q '^# dt [0-9]' "$dir/run.rec" || fail "the window run's recording holds no frame lengths"
  ! grep -q '^# fixed-dt' "$dir/run.rec" || fail "a window run without --fixed-dt wrote a fixed step"
  ;;
*) fail "mode is fixed or window, not $mode" ;;
esac
grep -q '^# seed 5$' "$dir/run.rec" || fail "the recording does not say its seed"
grep -q '^# frames [1-9]' "$dir/run.rec" || fail "the recording does not say how many frames it lasted"
grep -Eq '^[0-9.]+ key Space down$' "$dir/run.rec" || fail "the recording lacks the fire key"

# The replay takes everything from the recording: no seed, step, scene or input on its command line.
"${run[@]}" --replay "$dir/run.rec" --store "$dir/rep.sqlite" --log "$dir/rep.log" >"$dir/rep.out" 2>&1 \
  || { tail -5 "$dir/rep.out"; fail "the replay"; }
grep -q 'Replaying ' "$dir/rep.log" || fail "the replay log does not say what it replays"
bullets=$("$kestrel" store get Bullets --store "$dir/rec.sqlite")
# The input must have spent ammunition, or the comparison would prove nothing. The reserve in the
# store changes only when the clip is refilled from it: the gun fires at most once a frame, so on a
# slow machine (frames of up to 0.25 s of game time) a burst need not empty the clip, but the RELOAD
# key after it takes what the clip lacks from the reserve whatever the frame rate.
[ "$bullets" -lt "$bullets0" ] \
  || fail "the recorded run spent no ammunition ($bullets of $bullets0): the input did nothing"

# The replay's own line is the one the recorded run cannot have.
grep -v $'\tReplaying "' "$dir/rep.log" >"$dir/rep.compared.log"
"$digest" --compare "$kestrel" "$dir/rec.sqlite" "$dir/rec.log" "$dir/rep.sqlite" "$dir/rep.compared.log" \
  || fail "the replay did not end as the recorded run"
echo "record/replay $mode: the stores and logs match (Bullets $bullets0 -> $bullets)"
