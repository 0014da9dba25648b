# Shared helpers of the X server tests: an Xvfb of our own, windows found by title,
# screenshots and pixel reads. Sourced by the test scripts.

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-x11.XXXXXX")
xvfb_pid=""
wm_pid=""

cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "${KEEP_X11_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# start_xvfb DEPTH [WIDTHxHEIGHT]: an X server of its own on a free display number.
start_xvfb() {
  local depth=$1 size=${2:-1024x768}
  stop_xvfb
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local i
  for i in $(seq 1 100); do
    if [ -s "$work/display" ]; then
      export DISPLAY=":$(head -n1 "$work/display")"
      return 0
    fi
    sleep 0.1
  done
  echo "Xvfb did not start:"; cat "$work/xvfb.log"
  return 1
}

stop_xvfb() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; wm_pid=""; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""; fi
}

start_wm() {
  openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  sleep 1
}

# window_with_title TITLE SECONDS: prints the id of a mapped window with that title.
window_with_title() {
  local title=$1 seconds=$2 i id
  for i in $(seq 1 $((seconds * 10))); do
    id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | grep -v '1x1+' | awk '{print $1}' | head -n1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# wait_line FILE TEXT SECONDS: waits until FILE has a line containing TEXT.
wait_line() {
  local file=$1 text=$2 seconds=$3 i
  for i in $(seq 1 $((seconds * 10))); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# shot FILE: a screenshot of the whole root window.
shot() { import -window root "$1" 2>/dev/null; }

# differing A B: the number of pixels in which two pictures of one size differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'; }
# same_pictures A B: whether they do not differ at all.
same_pictures() { [ "$(differing "$1" "$2")" = 0 ]; }

# pixel FILE X Y: prints the colour at (X, Y) as RRGGBB.
pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-Fa-f]\{6\}' | head -n1 | tr -d '#' | tr a-f A-F
}

# near RRGGBB RRGGBB TOLERANCE: whether every channel differs by at most TOLERANCE.
near() {
  local a=$1 b=$2 t=$3 i x y d
  for i in 0 2 4; do
    x=$((16#${a:$i:2})); y=$((16#${b:$i:2})); d=$((x - y)); d=${d#-}
    [ "$d" -le "$t" ] || return 1
  done
  return 0
}
