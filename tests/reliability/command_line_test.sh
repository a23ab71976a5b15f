#!/bin/bash
# The game's command line against paths and values that once lost or damaged data,
# crashed or hung: each case runs the real binary and checks its status, its message
# and what it left on disk.
#   command_line_test.sh KESTREL ASSETS
set -u
kestrel=$1 assets=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-cli.XXXXXX")
trap 'rm -rf "$dir"' EXIT
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen MESA_GL_VERSION_OVERRIDE=2.1
# No run may reach the user's own store or log, whatever a case leaves out.
export XDG_DATA_HOME=$dir/data XDG_STATE_HOME=$dir/state
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# run STATUS REGEX ARGS...: kestrel ARGS must exit with STATUS and print a line matching REGEX
# (on stdout or stderr; "" for any). A run is cut off after 20 s: a hang is a failure too.
run() {
  local want=$1 re=$2
  shift 2
  timeout 20 "$kestrel" "$@" >"$dir/out.txt" 2>&1
  local rc=$?
  [ "$rc" -eq "$want" ] || bad "kestrel $* exited $rc, not $want: $(tail -3 "$dir/out.txt")"
  if [ -n "$re" ] && ! grep -Eq -- "$re" "$dir/out.txt"; then bad "kestrel $*: no line matches $re: $(tail -3 "$dir/out.txt")"; fi
}
sum() { md5sum "$1" | cut -d' ' -f1; }
mode() { stat -c %a "$1"; }
headless=(--headless --seed 1 --fixed-dt 0.02)

# ---- a broken scene that is not the first: the start stops and the store is as it was
content=$dir/content
mkdir -p "$content/scenes"
for f in "$assets"/*; do [ "$(basename "$f")" = scenes ] || ln -s "$f" "$content/"; done
for f in "$assets"/scenes/*.json; do ln -s "$f" "$content/scenes/"; done
rm "$content/scenes/WeaponsRange.json"
printf '{"objects": [{"name": "A", "components": [{"type": "NoSuchComponent"}]}]}\n' >"$content/scenes/WeaponsRange.json"
store=$dir/broken.sqlite
"$kestrel" store set score int 123456 --store "$store" >/dev/null
before=$("$kestrel" store dump --store "$store")
for scene in MainMenu LevelSelection; do
  run 1 "WeaponsRange.json.*NoSuchComponent" "${headless[@]}" --assets "$content" --store "$store" --scene "$scene" --frames 20
  after=$("$kestrel" store dump --store "$store")
  [ "$before" = "$after" ] || bad "a broken scene changed the store (first scene $scene): $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
done

# ---- the store tool never moves a damaged store aside
store=$dir/damaged.sqlite
"$kestrel" store set score int 123456 --store "$store" >/dev/null
"$kestrel" store set bad int 1 --store "$store" >/dev/null
sqlite3 "$store" "UPDATE prefs SET value = 'x' WHERE key = 'bad'"
was=$(sum "$store")
for cmd in "dump" "get score" "set score int 5" "reset"; do
  # shellcheck disable=SC2086
  run 1 'key "bad".*x' store $cmd --store "$store"
  [ "$(sum "$store")" = "$was" ] || bad "store $cmd changed a damaged store"
  ls "$dir"/damaged.sqlite.corrupt-* >/dev/null 2>&1 && bad "store $cmd moved a damaged store aside"
done
# The game does move it aside, and starts with defaults.
run 0 "" "${headless[@]}" --store "$store" --scene MainMenu --frames 2
[ -f "$dir/damaged.sqlite.corrupt-1" ] || bad "the game did not move a damaged store aside"

# ---- files the game did not make keep their mode; the store and non-logs are never truncated
store=$dir/prefs.sqlite
"$kestrel" store set score int 123456 --store "$store" >/dev/null
chmod 0644 "$store"
was=$(sum "$store")
ln "$store" "$dir/hardlink.sqlite"
for log in "$store" "$store-wal" "$store.lock" "$dir/hardlink.sqlite" "$dir/./prefs.sqlite"; do
  run 2 "is the store's file" "${headless[@]}" --store "$store" --log "$log" --frames 2
done
run 2 "--record .* is the store's file" "${headless[@]}" --store "$store" --record "$store" --frames 2
[ "$(sum "$store")" = "$was" ] || bad "a --log or --record naming the store changed it"
[ "$(mode "$store")" = 644 ] || bad "the store's mode changed to $(mode "$store")"
printf 'my notes\n' >"$dir/notes.txt"
run 1 "not a log" "${headless[@]}" --store "$store" --log "$dir/notes.txt" --frames 2
[ "$(cat "$dir/notes.txt")" = "my notes" ] || bad "a file that is not a log was overwritten"
printf '0.000\tinfo\tan old run\n' >"$dir/old.log"
chmod 0640 "$dir/old.log"
run 0 "" "${headless[@]}" --store "$store" --log "$dir/old.log" --scene MainMenu --frames 2
[ "$(mode "$dir/old.log")" = 640 ] || bad "an existing log's mode changed to $(mode "$dir/old.log")"
grep -q "an old run" "$dir/old.log" && bad "an old log was not started afresh"
[ "$(mode "$store")" = 644 ] || bad "an existing store's mode changed to $(mode "$store")"
# A device node (made here, not /dev/null) as the log or the store: written or refused, never chmod-ed.
if mknod "$dir/null" c 1 3 2>/dev/null; then
  chmod 0666 "$dir/null"
  run 0 "" "${headless[@]}" --store "$store" --log "$dir/null" --scene MainMenu --frames 2
  [ "$(mode "$dir/null")" = 666 ] || bad "--log on a device changed its mode to $(mode "$dir/null")"
  run 1 "not a regular file" "${headless[@]}" --store "$dir/null" --scene MainMenu --frames 2
  [ "$(mode "$dir/null")" = 666 ] || bad "--store on a device changed its mode to $(mode "$dir/null")"
  run 1 "not a regular file" store dump --store "$dir/null"
else
  echo "(no device node case: mknod is not allowed here)"
fi

# ---- folders where files belong: a message, not an abort
mkdir -p "$dir/folder"
run 1 "folder: cannot read: Is a directory" "${headless[@]}" --store "$store" --input "$dir/folder" --frames 2
run 1 "folder: cannot read: Is a directory" "${headless[@]}" --store "$store" --settings "$dir/folder" --frames 2
run 1 "folder: cannot read: Is a directory" --validate --settings "$dir/folder"
run 1 "folder: cannot read: Is a directory" "${headless[@]}" --store "$store" --replay "$dir/folder"

# ---- values that would hang the run or quietly mean something else
run 2 "--fixed-dt needs a number of at least" --headless --store "$store" --fixed-dt 1e-7 --seconds 1
run 2 "--fixed-dt needs a number of at least" --headless --store "$store" --fixed-dt 0.0000004 --seconds 1
for opt in --store --log --settings --input --assets --screenshot --record --replay; do
  run 2 "$opt needs a path" "${headless[@]}" "$opt" "" --frames 1
done
run 2 "--store needs a path" store dump --store ""

# ---- a name with a newline stays on its line of the log
run 1 "" "${headless[@]}" --store "$store" --log "$dir/run.log" --scene $'Nope\n0.000\tinfo\tforged'
grep -q $'^0.000\tinfo\tforged' "$dir/run.log" && bad "a newline in a scene name made a log line of its own"
grep -q 'Nope\\n0.000' "$dir/run.log" || bad "the escaped scene name is not in the log: $(cat "$dir/run.log")"

[ $fail -eq 0 ] && echo "command line: all cases pass"
exit $fail
