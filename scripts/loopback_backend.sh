# The loopback HTTPS crash backend (tests/tools/backend/server.js) behind a
# throw-away CA, for the demo. Sourced after lib.sh, not run.
#
#   tsr_backend_start DIR [SCRIPT_JSON]   sets TSR_BACKEND_URL and TSR_BACKEND_PID;
#                                         the CA to trust is DIR/ca.pem
#   tsr_backend_print_requests DIR        what the backend received
#   tsr_backend_stop

TSR_BACKEND_PID=""
TSR_BACKEND_URL=""

# The CA and the server certificate, made by the same tool as the tests use.
tsr_backend_make_certificates() {
  "$TSR_ROOT/tests/tools/make-test-certs" "$1" "Tessaryn Loopback Demo CA"
}

tsr_backend_start() {
  local dir=$1 script=${2:-"{}"}
  mkdir -p "$dir"
  tsr_backend_make_certificates "$dir"
  printf '%s' "$script" >"$dir/script.json"
  node "$TSR_ROOT/tests/tools/backend/server.js" --dir "$dir" --cert "$dir/server.pem" \
    --key "$dir/server.key" --script "$dir/script.json" >"$dir/server.log" 2>&1 &
  TSR_BACKEND_PID=$!
  local i
  for ((i = 0; i < 150; i++)); do  # up to 15 s
    if [ -s "$dir/port" ]; then
      TSR_BACKEND_URL="https://127.0.0.1:$(cat "$dir/port")/"
      return 0
    fi
    kill -0 "$TSR_BACKEND_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "The loopback backend did not start:" >&2
  cat "$dir/server.log" >&2
  tsr_backend_stop
  return 1
}

tsr_backend_stop() {
  [ -n "$TSR_BACKEND_PID" ] || return 0
  kill "$TSR_BACKEND_PID" 2>/dev/null || true
  wait "$TSR_BACKEND_PID" 2>/dev/null || true
  TSR_BACKEND_PID=""
}

# One block per request: method, path, HTTP version, status, and for a
# multipart body each part with its name, file name and size.
tsr_backend_print_requests() {
  python3 - "$1/requests.jsonl" <<'PY'
import base64, json, re, sys

try:
    lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
except FileNotFoundError:
    lines = []
if not lines:
    print("  (no request arrived)")
for line in lines:
    request = json.loads(line)
    headers = {name.lower(): value for name, value in request["headers"]}
    body = base64.b64decode(request["body"])
    print(f'  #{request["seq"]} {request["method"]} {request["path"]}  HTTP/{request["httpVersion"]}'
          f'  answered {request["status"]}  body {len(body)} bytes')
    match = re.search(r'boundary="?([^";]+)"?', headers.get("content-type", ""))
    if not match:
        print(f'     {headers.get("content-type", "")}')
        continue
    delimiter = b"--" + match.group(1).encode()
    for chunk in body.split(delimiter)[1:]:
        if chunk.startswith(b"--"):
            break
        head, _, data = chunk[2:].partition(b"\r\n\r\n")
        data = data[:-2]  # the line end before the next delimiter
        fields = dict(re.findall(r'(name|filename)="([^"]*)"', head.decode("utf-8", "replace")))
        shown = f'part "{fields.get("name", "")}"'
        if "filename" in fields:
            shown += f' file {fields["filename"]}'
        print(f"     {shown}: {len(data)} bytes")
PY
}
