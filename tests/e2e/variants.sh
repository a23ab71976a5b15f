# Sourced by the window tests that draw a frame as it is and once with one thing switched off
# in a copy of the content ($assets). Makes $dir, removed at exit with the X servers whose
# process ids the test adds to $xvfbs.
dir=$(mktemp -d)
xvfbs=()
trap 'for p in "${xvfbs[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$dir"' EXIT

# variant NAME [FILE SED-EXPRESSION]: a copy of the content in $dir/NAME/assets; with FILE, the
# extended sed expression must change that file (a switch-off that matches nothing would
# leave the test comparing a frame with itself).
variant() {
  mkdir -p "$dir/$1"
  [ -d "$dir/$1/assets" ] || cp -r "$assets" "$dir/$1/assets"
  [ $# -ge 3 ] || return 0
  cp "$dir/$1/assets/$2" "$dir/$1/before"
  sed -i -E "$3" "$dir/$1/assets/$2"
  cmp -s "$dir/$1/before" "$dir/$1/assets/$2" && { echo "$1: $2 unchanged by the switch-off"; exit 1; }
  return 0
}
