#!/usr/bin/env bash
# Rebinding in the settings panel, then flying with the new key, all by input scripts.
#   rebind_keys.sh KESTREL E2E_DIR
# 1. The menu's KEYS SOUND panel: the gun's row is pressed, then F: the store holds key.Fire1 F.
# 2. Level 1 with F held spends bullets; with Space (the old key) held it spends none.
# 3. RESET TO DEFAULTS removes the stored binding, and Space fires again.
set -uo pipefail
kestrel=$1 here=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-rebind.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen MESA_GL_VERSION_OVERRIDE=2.1
run() {  # STORE LOG ARGS...
  local store=$1 log=$2; shift 2
  "$kestrel" --headless --seed 2 --fixed-dt 0.02 --store "$store" --log "$log" "$@" >"$log.out" 2>&1 \
    || { tail -5 "$log.out"; fail "kestrel $*"; }
}
bullets_after() {  # KEY: level 1 from a copy of the rebound store, KEY held from 0.5 s to 6 s
  cp "$dir/menu.sqlite" "$dir/fly-$1.sqlite"
  for kv in "level 1" "levelUnlock 1"; do set -- "$1" $kv; "$kestrel" store set "$2" int "$3" --store "$dir/fly-$1.sqlite" >/dev/null; done
  printf '0.5 key %s down\n6 key %s up\n' "$1" "$1" >"$dir/fly-$1.input"
  run "$dir/fly-$1.sqlite" "$dir/fly-$1.log" --scene GamePlay --seconds 8 --input "$dir/fly-$1.input"
  "$kestrel" store get Bullets --store "$dir/fly-$1.sqlite"
}

run "$dir/menu.sqlite" "$dir/menu.log" --scene MainMenu --input "$here/rebind.input"
got=$("$kestrel" store get key.Fire1 --store "$dir/menu.sqlite" 2>&1)
[ "$got" = F ] || fail "after rebinding the store's key.Fire1 is \"$got\", not F"
withF=$(bullets_after F)
withSpace=$(bullets_after Space)
echo "level 1, 5.5 s of fire: bullets left with F $withF, with Space $withSpace (of 600)"
[ "$withF" -lt 600 ] || fail "the new key F did not fire"
[ "$withSpace" = 600 ] || fail "the old key Space still fires"

run "$dir/menu.sqlite" "$dir/reset.log" --scene MainMenu --input "$here/rebind_reset.input"
if "$kestrel" store get key.Fire1 --store "$dir/menu.sqlite" >/dev/null 2>&1; then fail "RESET TO DEFAULTS left key.Fire1"; fi
again=$(bullets_after Space)
[ "$again" -lt 600 ] || fail "after the reset Space does not fire"
echo "rebind: ok"
