#!/bin/bash
# The flight HUD in a window under Xvfb, element by element: a seeded frame of level 2 (the
# bot flying, a missile locked, one enemy off the screen to the right) is drawn as it is and
# once with each element switched off in a copy of the content; each pair must differ in the
# element's region only, and not over any control (the lock frames sit on their target, wherever
# it flies, and are not held to that). At 1280x720 in the chase and the cockpit
# view, and at 1024x768, 1680x1050 (16:10) and 2340x1080 (a 19.5:9 phone) in the chase view.
#   hud_elements.sh KESTREL ASSETS PYTHON
# Without Xvfb it exits 77 (skipped). About three minutes: 30 window runs of 7 s of play.
set -u
kestrel=$1 assets=$2 python=$3
here=$(cd "$(dirname "$0")" && pwd)
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
. "$here/variants.sh"
variant base
variant health scenes/GamePlay.json 's#"MissileLabel": "GameplayScreens/pnGamePlay/Missile/Label"#&, "ShowHealth": false#'
variant ammo scenes/GamePlay.json 's#"MissileLabel": "GameplayScreens/pnGamePlay/Missile/Label"#&, "ShowAmmo": false#'
variant blips
"$python" - "$dir/blips/assets/scenes/GamePlay.json" <<'PY'
import json, sys
scene = json.load(open(sys.argv[1]))
for jet in next(o for o in scene["objects"] if o.get("name") == "Jets")["children"]:
    for c in jet.get("components", []):
        if c["type"] == "RadarSystem":
            c["fields"]["EnemyTag"] = []
json.dump(scene, open(sys.argv[1], "w"), indent=1)
PY
variant arrow templates/EnemyJet.json 's#"ArrowTexture": "arrow_enemy"#"ArrowTexture": null#'
variant lock templates/PlayerMissileRack.json 's#"AlwaysActive": true,#& "ShowHUD": false,#'
grep -q '"ShowHealth": false' "$dir/health/assets/scenes/GamePlay.json" || { echo "health: not switched off"; exit 1; }
grep -q '"ShowAmmo": false' "$dir/ammo/assets/scenes/GamePlay.json" || { echo "ammo: not switched off"; exit 1; }
echo "2 key c" > "$dir/cockpit.input"

fail=0
# frames W H VIEW: the six runs of one size in parallel, on one X server
frames() {
  local w=$1 h=$2 view=$3 display=:$((100 + RANDOM % 800))
  Xvfb "$display" -screen 0 "${w}x${h}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfbs+=($!)
  sleep 1
  local extra=()
  [ "$view" = cockpit ] && extra=(--input "$dir/cockpit.input")
  local pids=()
  for v in base health ammo blips arrow lock; do
    local store=$dir/$v-$w-$view.sqlite
    "$kestrel" store set level int 2 --store "$store" >/dev/null
    "$kestrel" store set levelUnlock int 2 --store "$store" >/dev/null
    DISPLAY=$display SDL_AUDIODRIVER=dummy "$kestrel" --assets "$dir/$v/assets" --seed 1 --fixed-dt 0.02 \
      --scene GamePlay --store "$store" --log "$dir/$v-$w-$view.log" --width "$w" --height "$h" --autoplay \
      --screenshot "$dir/$v-$w-$view.bmp" --at 7 --seconds 7.2 "${extra[@]}" >/dev/null 2>&1 &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
}

check() {  # W H VIEW
  local w=$1 h=$2 view=$3
  local k
  k=$("$python" -c "print(min($w / 1280, $h / 720))")
  region() { "$python" -c "k=$k; w=$w; h=$h; print(' '.join(str(round(v)) for v in ($1)))"; }
  for v in base health ammo blips arrow lock; do
    [ -s "$dir/$v-$w-$view.bmp" ] || { echo "$v at ${w}x${h} $view: no frame"; tail -3 "$dir/$v-$w-$view.log"; fail=1; return; }
  done
  # Regions, pixels from the top-left: the read-outs under the counters, the radar's square
  # at the top right, the arrow at the right edge, the lock anywhere (on its target).
  local -A where=(
    [health]="0, 73*k, 320*k, 112*k"
    [ammo]="0, 108*k, 320*k, 172*k"
    [blips]="w - 12*k - 256*k, 12*k, w - 12*k, 12*k + 256*k"
    [arrow]="w - 190*k, 0, w, h"
    [lock]="0, 0, w, h"
  )
  for v in health ammo blips arrow lock; do
    # shellcheck disable=SC2046
    "$python" "$here/hud_elements.py" "$assets/scenes/GamePlay.json" "$dir/base-$w-$view.bmp" \
      "$dir/$v-$w-$view.bmp" "$v ($view)" $(region "${where[$v]}") $([ $v = lock ] && echo --on-target) || fail=1
  done
}

for size in "1280 720 chase" "1280 720 cockpit" "1024 768 chase" "1680 1050 chase" "2340 1080 chase"; do
  set -- $size
  frames "$1" "$2" "$3"
  check "$1" "$2" "$3"
done
exit $fail
