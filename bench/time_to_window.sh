#!/usr/bin/env bash
# Time from the reporter's start to its summary window being mapped, for a game client's crash
# with a 256 MB incompressible dump, on a virtual X server against the loopback backend. The
# window is then closed (the close box), and the time from the close to the process exit is
# taken too: packing still under way must not hold the exit up.
# Every round is a first start: a new X server and an empty home, cache, config and data folder,
# as on a machine that has not run the reporter (or any GTK program) before.
#   bench/time_to_window.sh [rounds]      (default 5; prints every round and the medians)
# TSR_REPORTER=path times another build of the reporter instead of this tree's Release build;
# TSR_CLOSE_AFTER=seconds waits that long after the window is mapped before closing it.
source "$(dirname "$0")/../scripts/lib.sh"
source "$TSR_ROOT/scripts/loopback_backend.sh"
tsr_install_packages "${TSR_BUILD_PACKAGES[@]}"

reporter=${TSR_REPORTER:-}
if [ -z "$reporter" ]; then
  build="$TSR_ROOT/build/bench-run"
  tsr_build "$build" -DCMAKE_BUILD_TYPE=Release -DTSR_BUILD_TESTS=OFF >/dev/null
  reporter="$build/src/host/crashreporter"
fi
rounds=${1:-5}

work=$(mktemp -d /tmp/tsr_window_bench_XXXXXX)
server=""
stop_display() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
  fi
}
cleanup() {
  tsr_backend_stop
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT
tsr_backend_start "$work/backend" '{"*": [{"status": 200, "guid": "bench"}]}'

# A new X server; sets DISPLAY.
start_display() {
  stop_display
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x640x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  server=$!
  for _ in $(seq 150); do
    grep -q . "$work/display" 2>/dev/null && break
    sleep 0.1
  done
  grep -q . "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

profile="$work/game/profile"
mkdir -p "$profile/logs"
printf '12:00:00:000 ENGINE : game started\n' >"$profile/logs/console.log"
head -c $((256 << 20)) /dev/urandom >"$work/game/crash.mdmp"
cat >"$work/input.txt" <<INPUT
mode:Client
error-type:CRASH
seqNum:1
dumpvault-config:${TSR_BACKEND_URL};bench-token
profile-path:$profile
logs-path:$profile/logs
mini-dump-path:$work/game/crash.mdmp
attached-files:console.log
exception-type:Access violation
INPUT

# Watches the root window for the summary window's MapNotify (Xlib through ctypes), then sends
# it the close-box message and waits for the reporter to exit.
cat >"$work/watch.py" <<'PY'
import ctypes, os, subprocess, sys, time

x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]

class MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", MapEvent), ("xclient", ClientMessage),
                ("pad", ctypes.c_long * 24)]

MAP_NOTIFY, CLIENT_MESSAGE, SUBSTRUCTURE_NOTIFY_MASK = 19, 33, 1 << 19
display = x.XOpenDisplay(None)
x.XSelectInput(display, x.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
x.XFlush(display)

start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
window = None
event = Event()
while window is None and time.monotonic() - start < 120 and child.poll() is None:
    while x.XPending(display):
        x.XNextEvent(display, ctypes.byref(event))
        if event.type != MAP_NOTIFY:
            continue
        name = ctypes.c_char_p()
        if x.XFetchName(display, event.xmap.window, ctypes.byref(name)) and \
                name.value == b"Crash Reporter":
            window = event.xmap.window
            break
    if window is None:
        time.sleep(0.001)
mapped = time.monotonic()
if window is None:
    child.kill()
    sys.exit("no window appeared")

time.sleep(float(os.environ.get("TSR_CLOSE_AFTER", "0")))
message = Event()
message.xclient.type = CLIENT_MESSAGE
message.xclient.window = window
message.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
message.xclient.format = 32
message.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
closed = time.monotonic()
x.XSendEvent(display, window, 0, 0, ctypes.byref(message))
x.XFlush(display)
code = child.wait(timeout=300)
ended = time.monotonic()
print(f"{mapped - start:.3f} {ended - closed:.3f} {code}")
PY

export NO_AT_BRIDGE=1 SSL_CERT_FILE="$work/backend/ca.pem"
unset WAYLAND_DISPLAY
echo "round  to_window_s  close_to_exit_s  exit_code"
to_window=()
to_exit=()
for round in $(seq 1 "$rounds"); do
  start_display
  user="$work/user$round"
  mkdir -p "$user/home" "$user/cache" "$user/config" "$user/data"
  read -r window_s exit_s code < <(HOME="$user/home" XDG_CACHE_HOME="$user/cache" \
    XDG_CONFIG_HOME="$user/config" XDG_DATA_HOME="$user/data" \
    python3 "$work/watch.py" "$reporter" --input "$work/input.txt")
  printf '%s      %s        %s            %s\n' "$round" "$window_s" "$exit_s" "$code"
  to_window+=("$window_s")
  to_exit+=("$exit_s")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "median to_window_s: $(median "${to_window[@]}")  close_to_exit_s: $(median "${to_exit[@]}")"
