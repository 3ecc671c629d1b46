#!/usr/bin/env bash
# A whole headless report (an incompressible dump of TSR_BENCH_DUMP_MB MB, default 64, and
# 10 MB of logs) against the loopback backend, timed side by side with the same job done by
# standard tools: `zip -6` of the files, then one `curl` multipart upload of the same parts.
# Prints both wall times and the reporter's peak resident memory, also against the input's size.
# For fewer cores run the whole script under taskset, e.g. `taskset -c 0,1`.
source "$(dirname "$0")/../scripts/lib.sh"
source "$TSR_ROOT/scripts/loopback_backend.sh"
tsr_install_packages "${TSR_BUILD_PACKAGES[@]}" curl

build="$TSR_ROOT/build/bench-run"
tsr_build "$build" -DCMAKE_BUILD_TYPE=Release -DTSR_BUILD_TESTS=OFF >/dev/null
work=$(mktemp -d /tmp/tsr_bench_XXXXXX)
trap 'tsr_backend_stop; [ -n "${TSR_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT
tsr_backend_start "$work/backend" '{"*": [{"status": 200, "guid": "bench"}]}'

profile="$work/game/profile"
mkdir -p "$profile/logs" "$profile/.save/settings" "$work/tools"
dump_mb=${TSR_BENCH_DUMP_MB:-64}
head -c $((dump_mb << 20)) /dev/urandom >"$work/game/crash.mdmp"
attached=""
for i in $(seq 1 10); do
  python3 - "$profile/logs/game_$i.log" <<'PY'
import random, sys
random.seed(sys.argv[1])
words = ["ENGINE", "SCRIPT", "RENDER", "loaded", "entity", "frame", "warning", "resource"]
with open(sys.argv[1], "w") as f:
    size = 0
    while size < (1 << 20):
        line = f"{random.randint(0, 23):02}:{random.randint(0, 59):02}:00:000 " + \
               " ".join(random.choice(words) for _ in range(8)) + f" {random.random()}\n"
        f.write(line)
        size += len(line)
PY
  attached+="game_$i.log;"
done

cat >"$work/input.txt" <<INPUT
mode:Server
error-type:CRASH
seqNum:1
dumpvault-config:${TSR_BACKEND_URL};bench-token
profile-path:$profile
logs-path:$profile/logs
mini-dump-path:$work/game/crash.mdmp
attached-files:$attached
exception-type:Access violation
INPUT

run_timed() {  # prints "seconds peak_kib" of the command
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
elapsed = time.monotonic() - start
print(f"{elapsed:.3f} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}")
PY
}

cat >"$work/tools/pipeline.sh" <<PIPE
set -e
cd "$work/tools"
rm -f dump.zip logs.zip
zip -q -6 -j dump.zip "$work/game/crash.mdmp"
zip -q -6 -j logs.zip $profile/logs/game_*.log
printf '{"reason":"Access violation"}' > dto.json
curl -s -o /dev/null --http2 --cacert "$work/backend/ca.pem" -H "Token: bench-token" \
  -F "dto=@dto.json;type=application/json" -F "dmp=@dump.zip;type=application/zip" \
  -F "log=@logs.zip;type=application/zip" "${TSR_BACKEND_URL}api/v2/crashes"
PIPE

input_kib=$(( $(du -k --apparent-size -c "$work/game/crash.mdmp" "$profile"/logs/game_*.log | tail -1 | cut -f1) ))
echo "dump ${dump_mb} MB; input files $((input_kib / 1024)) MiB"
echo "run  reporter_s  reporter_peak_MiB  peak/input  tools_s"
for round in $(seq 1 "${TSR_BENCH_ROUNDS:-3}"); do
  read -r reporter_s reporter_kib < <(SSL_CERT_FILE="$work/backend/ca.pem" \
    run_timed "$build/src/host/crashreporter" --input "$work/input.txt")
  read -r tools_s _ < <(run_timed bash "$work/tools/pipeline.sh")
  ratio=$(python3 -c "print(f'{$reporter_kib / $input_kib:.2f}')")
  printf '%s    %s      %s              %s        %s\n' "$round" "$reporter_s" \
    "$((reporter_kib / 1024))" "$ratio" "$tools_s"
done
grep -c '"path":"/api/v2/crashes"' "$work/backend/requests.jsonl" | sed 's/^/crash posts received: /'
