#!/bin/bash
# The game in a 1280x720 window under Xvfb: the main menu, the level map and a gameplay frame
# in the chase and the cockpit view (C switches), each checked for content: not blank, and the
# flight screens' HUD (its red fire button, lower right) present.
#   window_screenshots.sh KESTREL CHECK_PNG PYTHON [OUTDIR]
# OUTDIR keeps the pictures (docs/screenshots/ is made this way); without Xvfb it exits 77
# (skipped).
set -u
kestrel=$1 check=$2 python=$3 out=${4:-}
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
dir=$(mktemp -d) && trap 'kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
echo "2 key c" > "$dir/cockpit.input"
fail=0
# shot NAME SCENE LEVEL AT EXTRA_ARGS... ; then the regions to check
shot() {
  local name=$1 scene=$2 level=$3 at=$4; shift 4
  local args=() regions=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  regions=("$@")
  local store=$dir/$name.sqlite
  "$kestrel" store set level int "$level" --store "$store" >/dev/null
  "$kestrel" store set levelUnlock int 24 --store "$store" >/dev/null
  if ! DISPLAY=$display SDL_AUDIODRIVER=dummy "$kestrel" --seed 1 --fixed-dt 0.02 --scene "$scene" --store "$store" \
      --log "$dir/$name.log" --width 1280 --height 720 --screenshot "$dir/$name.png" --at "$at" \
      --seconds $((${at%.*} + 1)) "${args[@]}" >/dev/null 2>&1; then
    echo "$name: kestrel failed"; grep -P "\terror\t" "$dir/$name.log" | tail -3; fail=1; return
  fi
  if ! "$python" "$check" "$dir/$name.png" "${regions[@]}"; then fail=1; return; fi
  echo "$name: ok"
  [ -n "$out" ] && cp "$dir/$name.png" "$out/$name.png"
}
shot main_menu MainMenu 1 3
shot level_map LevelSelection 1 2
shot gameplay_chase GamePlay 17 8 --autoplay -- "0.8,0.65,1,1:red"
shot gameplay_cockpit GamePlay 9 8 --autoplay --input "$dir/cockpit.input" -- "0.8,0.65,1,1:red"
exit $fail
