#!/usr/bin/env bash
# The sample user interface in a real window on a virtual X server: arrow keys move the focus
# between the buttons as the navigation rules say, a click reaches the button under the mouse,
# text typed into the console and Enter reach its command listener, a modal holds the focus until
# it closes, a resize changes the DPI scale, the sample's edit box, check box and list box report
# their changes and selections, the sample's window moves when its title is dragged, and "quit"
# ends the program cleanly.
# The demo prints one line per change ("focus: Button2", "command: Ab", "dpi: 0.75"), which is
# what this test reads. It fails (never skips) when the server cannot start.
# Usage: ui_window_test.sh PATH/TO/tsr_ui_demo REPOSITORY_ROOT
set -euo pipefail
demo=$1
root=$2
# The window system libraries keep process-lifetime caches that show up as leaks at exit.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}

work=$(mktemp -d /tmp/tsr_ui_window_XXXXXX)
server=""
app=""
cleanup() {
  local pid
  for pid in $app $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- demo output:" >&2
  cat "$work/out" >&2 2>/dev/null || true
  echo "--- demo errors (last lines):" >&2
  tail -n 40 "$work/err" >&2 2>/dev/null || true
  exit 1
}

# Each step, tool or wait catches only a hang: on a loaded machine (parallel suites, sanitizers)
# a step can take a minute, and a limit near that fails a sound run.
limit=300

# start_server: starts Xvfb on a free display number it picks itself (the kernel's abstract
# socket names make the choice exclusive) and exports DISPLAY once it accepts clients.
start_server() {
  # The server writes the number once it takes clients. Without -noreset it resets whenever its
  # last client leaves and turns away whoever connects meanwhile (the demo, while the window
  # search below comes and goes).
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  server=$!
  local deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ]; do
    grep -q . "$work/display" 2>/dev/null && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q . "$work/display" 2>/dev/null; then
    cat "$work/xvfb.log" >&2 2>/dev/null || true
    echo "FAIL: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
}
start_server
unset WAYLAND_DISPLAY
export NO_AT_BRIDGE=1  # no accessibility bus on a test server

"$demo" 960 540 >"$work/out" 2>"$work/err" &
app=$!

# wait_for LINE [COUNT]: waits until the demo printed exactly LINE at least COUNT times.
wait_for() {
  local count=${2:-1}
  local deadline=$((SECONDS + limit))
  echo "waiting for \"$1\" (${count}x)"
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(grep -cxF -- "$1" "$work/out" || true)" -ge "$count" ] && return 0
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  fail "the demo did not print \"$1\" (${count}x)"
}

# wait_for_prefix TEXT: waits until the demo printed a line that starts with TEXT.
wait_for_prefix() {
  local deadline=$((SECONDS + limit))
  echo "waiting for a line starting \"$1\""
  while [ "$SECONDS" -lt "$deadline" ]; do
    grep -q -- "^$1" "$work/out" && return 0
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  fail "the demo printed no line starting \"$1\""
}

window=""
deadline=$((SECONDS + limit))
while [ "$SECONDS" -lt "$deadline" ]; do
  window=$(timeout "$limit" xdotool search --all --onlyvisible --pid "$app" \
    --name '^Tessaryn UI demo$' 2>/dev/null |
    head -n1) || true
  [ -n "$window" ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || fail "the window did not appear"
timeout "$limit" xdotool windowfocus --sync "$window" || fail "cannot focus the window"

# The window's size: 960 x 540 pixels for a 1920 x 1080 layout.
wait_for "dpi: 0.5"
wait_for "focus: Button1"

# The buttons stand in a column: down, down, up; then right leaves the list for the console.
key() { timeout "$limit" xdotool key --delay 20 "$@" || fail "xdotool key $*"; }
key Down
wait_for "focus: Button2"
key Down
wait_for "focus: Button3"
key Up
wait_for "focus: Button2" 2

# A click (press and release over the same widget) reaches the fourth button: its centre is at
# (360, 600) in layout units, (180, 300) in the window's pixels.
timeout "$limit" xdotool mousemove --window "$window" 180 300 click 1 || fail "xdotool click"
wait_for "click: Button4"

# The column is taller than its scroll layout: moving down to the last button scrolls it into
# view, to the bottom of the layout (430 to 480 pixels down), where the next click finds it.
key Down Down Down Down Down Down
wait_for "focus: Button8"
timeout "$limit" xdotool mousemove --window "$window" 180 455 click 1 || fail "xdotool click"
wait_for "click: Button8"

# The list sits at its end now: a wheel notch up over it (button 4) scrolls it back one step.
timeout "$limit" xdotool mousemove --window "$window" 180 300 click 4 || fail "xdotool wheel"
wait_for_prefix "scroll: List 0 0.9"

key Right
wait_for "focus: Console"

# Typing goes to the console, which holds the keyboard while focused; Backspace edits.
timeout "$limit" xdotool type --delay 20 "Abx" || fail "xdotool type"
key BackSpace Return
wait_for "command: Ab"
if grep -qxF "command: Abx" "$work/out"; then fail "Backspace did not reach the console"; fi

# A modal takes the focus and keeps the arrows inside; Escape closes it and the focus, with the
# keyboard, goes back to the console.
timeout "$limit" xdotool type --delay 20 "dialog" || fail "xdotool type"
key Return
wait_for "modal: Dialog"
wait_for "focus: Ok"
key Right
wait_for "focus: Cancel"
key Escape
wait_for "modal: "
wait_for "focus: Console" 2

# The DPI scale follows the window: 1440 x 810 is three quarters of the layout's size.
timeout "$limit" xdotool windowsize --sync "$window" 1440 810 || fail "xdotool windowsize"
wait_for "dpi: 0.75"

# The sample's edit box (its right half at 1280, 275 now) takes a click, the End key, typing and
# Enter; its check box (1020, 306) toggles on a click. Both print their changes.
timeout "$limit" xdotool mousemove --window "$window" 1280 275 click 1 || fail "xdotool click"
wait_for "focus: Edit"
key End
timeout "$limit" xdotool type --delay 20 "ok" || fail "xdotool type"
key Return
wait_for "change: Edit Type hereok"
timeout "$limit" xdotool mousemove --window "$window" 1020 306 click 1 || fail "xdotool click"
wait_for "change: Check 0"
# The sample's text list box (below the library panel) selects the row under a click: its third
# row lies at (950, 671) now, below the title row and the first two rows of 11 pixels each.
timeout "$limit" xdotool mousemove --window "$window" 950 671 click 1 || fail "xdotool click"
wait_for "select: TextList 2"
# A click on the console gives it the keyboard back.
timeout "$limit" xdotool mousemove --window "$window" 700 400 click 1 || fail "xdotool click"
wait_for "focus: Console" 3

# The sample's window: its title bar (layout units 1640 to 1780 wide, 620 to 632 high, at 0.75
# pixels each) dragged by (30, 20) pixels moves its slot by (40, 26.67) units, from (470, 530).
timeout "$limit" xdotool mousemove --window "$window" 1260 470 mousedown 1 \
  mousemove --window "$window" 1290 490 mouseup 1 || fail "xdotool drag"
wait_for_prefix "window: GraphWindow 510 556.6"
timeout "$limit" xdotool mousemove --window "$window" 700 400 click 1 || fail "xdotool click"

timeout "$limit" xdotool type --delay 20 "quit" || fail "xdotool type"
key Return
deadline=$((SECONDS + limit))
while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$app" 2>/dev/null; do
  sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "the demo did not end after \"quit\""
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
echo "PASS"
