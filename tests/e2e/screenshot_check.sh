#!/bin/bash
# A gameplay frame (the bot closes the briefing) drawn headless (offscreen GL) at a small size, checked for content:
#   screenshot_check.sh KESTREL CHECK_PNG PYTHON
set -u
dir=${TMPDIR:-/tmp}/kestrel-e2e-shot-$$
mkdir -p "$dir" && trap 'rm -rf "$dir"' EXIT
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$1" --headless --seed 1 --fixed-dt 0.02 --scene GamePlay \
  --store "$dir/prefs.sqlite" --log "$dir/run.log" --width 320 --height 180 \
  --autoplay --screenshot "$dir/frame.png" --at 3 >/dev/null 2>&1 || { echo "kestrel failed"; tail -5 "$dir/run.log"; exit 1; }
# Not blank, and the HUD's red fire button in the lower right corner.
"$3" "$2" "$dir/frame.png" "0.8,0.65,1,1:red"
