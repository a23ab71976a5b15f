#!/bin/bash
# The combat feedback in a window under Xvfb, effect by effect: a seeded frame is drawn as it is
# and once with one effect switched off in a copy of the content; each pair must differ in
# that effect's region only. Frames: level 9 in the gun jet by touches (tests/e2e/
# gun_kill_level9.input) at 9.2 s, a burst on target (tracers, muzzle flash, hit marker,
# the red edge of hits taken), and at 9.9 s, just after the kill (the coins floating up,
# the burning wreck); the evasion range at 3.6 s, a missile homing (the MISSILE cue and arrow,
# the missile on the radar). At 1280x720 and 2340x1080 (a 19.5:9 phone).
#   combat_effects.sh KESTREL ASSETS PYTHON
# Without Xvfb it exits 77 (skipped). About two minutes: 22 window runs of up to 10 s of play.
set -u
kestrel=$1 assets=$2 python=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
. "$here/variants.sh"
variant base
variant tracer templates/PlayerRound.json 's/(\[1\.0, 0\.(97|85|7), 0\.(7|45|3)), (1\.0|0\.55|0\.22)\]/\1, 0]/g'
variant muzzle templates/PlayerGun.json 's/"Muzzle": "MuzzleFlash",/"Muzzle": null,/'
variant marker templates/PlayerGunJet.json 's/"LowHealthTone": "low_health"/&, "MarkerColor": [1, 1, 1, 0]/'
variant flash templates/PlayerGunJet.json 's/"LowHealthTone": "low_health"/&, "FlashColor": [0.9, 0.05, 0.02, 0]/'
variant popup templates/PlayerGunJet.json 's/"KillSound": "kill_confirm"/&, "TextColor": [1, 0.84, 0.25, 0]/'
variant wreck templates/JetWreck.json 's/"preset": "(fire|smoke|explosion)"/&, "playOnAwake": false/g'
variant cue templates/PlayerMissileJet.json 's/"ToneInterval": 0.5/&, "CueColor": [1, 0.22, 0.15, 0]/'
variant radar templates/PlayerMissileJet.json 's/"MissileTexture": "blip_missile", //'

fail=0
# run FRAME VARIANT W H DISPLAY SCENE LEVEL AT [INPUT]: $dir/FRAME-VARIANT-W.bmp
run() {
  local frame=$1 v=$2 w=$3 h=$4 display=$5 scene=$6 level=$7 at=$8 input=${9:-}
  local name=$frame-$v-$w extra=()
  local store=$dir/$name.sqlite
  "$kestrel" store set level int "$level" --store "$store" >/dev/null
  "$kestrel" store set levelUnlock int 24 --store "$store" >/dev/null
  [ -n "$input" ] && extra=(--input "$input")
  DISPLAY=$display SDL_AUDIODRIVER=dummy "$kestrel" --assets "$dir/$v/assets" --seed 1 --fixed-dt 0.02 \
    --scene "$scene" --store "$store" --log "$dir/$name.log" --width "$w" --height "$h" \
    --screenshot "$dir/$name.bmp" --at "$at" --seconds "$(echo "$at + 0.1" | bc)" "${extra[@]}" >/dev/null 2>&1
}

# The level-9 touches were placed on a 1280x720 screen: at another size the briefing's button,
# the stick and FIRE sit where the canvas scales and anchors them (centre, bottom-left,
# bottom-right).
touches() {  # W H > input
  "$python" - "$here/gun_kill_level9.input" "$1" "$2" <<'PY'
import sys
path, w, h = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
k = min(w / 1280, h / 720)
for line in open(path):
    f = line.split()
    if len(f) == 6 and f[1] == "touch":
        x, y = float(f[4]), float(f[5])
        if f[2] == "1":
            x, y = w / 2 + (x - 640) * k, h / 2 + (y - 360) * k  # the briefing, centred
        elif x < 640:
            x, y = x * k, y * k  # the stick, bottom-left
        else:
            x, y = w - (1280 - x) * k, y * k  # FIRE, bottom-right
        line = f"{f[0]} touch {f[2]} {f[3]} {x:.0f} {y:.0f}\n"
    sys.stdout.write(line)
PY
}

check() {  # FRAME VARIANT W H RECT... [options]: the FRAME's base against its VARIANT
  local frame=$1 v=$2 w=$3 h=$4; shift 4
  for f in "$dir/$frame-base-$w.bmp" "$dir/$frame-$v-$w.bmp"; do
    [ -s "$f" ] || { echo "$v at ${w}x$h: no frame $(basename "$f")"; fail=1; return; }
  done
  "$python" "$here/hud_elements.py" "$assets/scenes/GamePlay.json" "$dir/$frame-base-$w.bmp" "$dir/$frame-$v-$w.bmp" \
    "$v" "$@" || fail=1
}

for size in "1280 720" "2340 1080"; do
  set -- $size
  w=$1 h=$2 display=:$((100 + RANDOM % 800))
  Xvfb "$display" -screen 0 "${w}x${h}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfbs+=($!)
  sleep 1
  touches "$w" "$h" >"$dir/level9-$w.input"
  pids=()
  for v in base tracer muzzle marker flash; do
    run burst "$v" "$w" "$h" "$display" GamePlay 9 9.2 "$dir/level9-$w.input" &
    pids+=($!)
  done
  for v in base popup wreck; do
    run kill "$v" "$w" "$h" "$display" GamePlay 9 9.9 "$dir/level9-$w.input" &
    pids+=($!)
  done
  for v in base cue radar; do run warn "$v" "$w" "$h" "$display" EvasionRange 1 3.6 & pids+=($!); done
  for p in "${pids[@]}"; do wait "$p"; done
  u=$("$python" -c "print(max(1, $h / 720))") k=$("$python" -c "print(min($w / 1280, $h / 720))")
  r() { "$python" -c "u=$u; k=$k; w=$w; h=$h; print(' '.join(str(round(v)) for v in ($1)))"; }
  # Regions, pixels from the top-left. The tracers and the muzzle flash run up the middle from
  # the jet's nose towards the crosshair; the hit marker rings the crosshair; the edge flash
  # reddens the borders and leaves the middle alone; the coins rise over the kill; the wreck's
  # fire, smoke and blast go where it falls; the MISSILE box sits above the middle, the arrow at
  # the bottom edge (the missile comes from behind), the missile's blip in the radar's square.
  # The 3-D effects and the edge flash may cross the controls (--on-target): they are in the world.
  # shellcheck disable=SC2046
  {
    check burst tracer "$w" "$h" $(r "w/2 - 80*k, h/2 - 150*k, w/2 + 80*k, h/2 + 80*k") --on-target
    check burst muzzle "$w" "$h" $(r "w/2 - 60*k, h/2 - 100*k, w/2 + 60*k, h/2 + 80*k") --on-target
    check burst marker "$w" "$h" $(r "w/2 - 32*u, h/2 - 32*u, w/2 + 32*u, h/2 + 32*u")
    check burst flash "$w" "$h" $(r "0, 0, w, h") --on-target --unchanged $(r "40*u, 40*u, w - 40*u, h - 40*u")
    check kill popup "$w" "$h" $(r "w/2 - 200*k, h/2 - 200*k, w/2 + 200*k, h/2 + 50*k")
    check kill wreck "$w" "$h" $(r "0, 0, w, h") --on-target
    check warn cue "$w" "$h" $(r "w/2 - 100*u, h*0.22 - 2, w/2 + 100*u, h*0.22 + 46*u") \
      $(r "w/2 - 60*u, h - 100*u, w/2 + 60*u, h")
    check warn radar "$w" "$h" $(r "w - 12*k - 256*k, 12*k, w - 12*k, 12*k + 256*k")
  }
done
exit $fail
