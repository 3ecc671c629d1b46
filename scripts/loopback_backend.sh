# The loopback HTTPS crash backend (tests/tools/backend/server.js) behind a
# throw-away CA, for the demo. Sourced after lib.sh, not run.
#
#   tsr_backend_start DIR [SCRIPT_JSON]   sets TSR_BACKEND_URL and TSR_BACKEND_PID;
#                                         the CA to trust is DIR/ca.pem
#   tsr_backend_print_requests DIR        what the backend received
#   tsr_backend_stop

TSR_BACKEND_PID=""
TSR_BACKEND_URL=""

tsr_backend_make_certificates() {
  local dir=$1
  printf '%s\n' "basicConstraints=critical,CA:FALSE" \
    "keyUsage=critical,digitalSignature,keyEncipherment" "extendedKeyUsage=serverAuth" \
    "subjectAltName=IP:127.0.0.1,DNS:localhost" >"$dir/server_ext.cnf"
  {
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 2 -subj "/CN=Tessaryn Loopback Demo CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -keyout "$dir/server.key" -out "$dir/server.csr" -subj "/CN=127.0.0.1"
    openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
      -CAcreateserial -out "$dir/server.pem" -days 2 -extfile "$dir/server_ext.cnf"
  } >"$dir/openssl.log" 2>&1 || { cat "$dir/openssl.log" >&2; return 1; }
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
