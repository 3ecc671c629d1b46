# Shared steps of the project's scripts: install what is missing, configure, build.
# Sourced, not run.
set -euo pipefail

TSR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages every build needs.
TSR_BUILD_PACKAGES=(g++ cmake ninja-build ccache lld pkg-config libgtest-dev libgmock-dev
  libbenchmark-dev zlib1g-dev unzip zip python3 libcurl4-openssl-dev
  libgtk-3-dev xvfb xdotool rapidjson-dev nodejs openssl libeigen3-dev liblz4-dev
  libabsl-dev libzip-dev clang-format libglm-dev libcereal-dev libboost-dev libpng-dev
  libcairo2-dev libimgui-dev libglib2.0-dev libicu-dev
  libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  libpango1.0-dev
  libsdl2-dev
  liblua5.4-dev libbullet-dev libmeshoptimizer-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev)

tsr_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Every build goes through one compiler cache outside the checkout (ccache's own default folder
# under the home directory), with paths taken relative to the checkout: a second clone, or CI's
# fresh one, reuses what any clone on this machine has compiled.
export CCACHE_BASEDIR="$TSR_ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
# The test suites' precompiled header: the cache may use it, and may ignore the build-time
# macros that a precompiled header would otherwise make it distrust.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# Seconds spent in each phase of a script, printed by tsr_print_phases.
TSR_PHASES=()
# tsr_phase NAME COMMAND...: runs the command and notes its seconds.
tsr_phase() {
  local name=$1; shift
  local start=$SECONDS
  local status=0
  "$@" || status=$?
  TSR_PHASES+=("$name $((SECONDS - start))")
  return $status
}

tsr_print_phases() {
  local phase
  echo "Time by phase (seconds):"
  for phase in "${TSR_PHASES[@]}"; do
    printf '  %-10s %6s\n' ${phase}
  done
}

# The compiler cache's hits and misses since tsr_ccache_mark.
tsr_ccache_mark() {
  command -v ccache >/dev/null || return 0
  TSR_CCACHE_BEFORE=$(ccache --print-stats)
}

tsr_ccache_report() {
  command -v ccache >/dev/null || return 0
  if [ -n "${CCACHE_DISABLE:-}" ]; then
    echo "Compiler cache: off (CCACHE_DISABLE is set)"
    return 0
  fi
  python3 - "$TSR_CCACHE_BEFORE" "$(ccache --print-stats)" <<'PY'
import sys
def stats(text):
    return {k: int(v) for k, v in (line.split("\t") for line in text.splitlines()) if v.isdigit()}
before, after = stats(sys.argv[1]), stats(sys.argv[2])
delta = lambda key: after.get(key, 0) - before.get(key, 0)
hits = delta("direct_cache_hit") + delta("preprocessed_cache_hit")
misses = delta("cache_miss")
total = hits + misses
rate = f"{100 * hits / total:.1f}%" if total else "nothing compiled"
print(f"Compiler cache: {hits} hits, {misses} misses ({rate})")
PY
}

# tsr_build BUILD_DIR [cmake options...]
tsr_build() {
  local dir=$1; shift
  tsr_phase configure cmake -S "$TSR_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  tsr_phase build cmake --build "$dir" -j "${TSR_JOBS:-$(nproc)}"
}

# Like tsr_build, but builds only the targets after "--" (and what they need):
#   tsr_build_targets build/demo -DCMAKE_BUILD_TYPE=Release -- crashreporter
tsr_build_targets() {
  local dir=$1; shift
  local options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  tsr_phase configure cmake -S "$TSR_ROOT" -B "$dir" -G Ninja "${options[@]}" >/dev/null
  tsr_phase build cmake --build "$dir" -j "${TSR_JOBS:-$(nproc)}" --target "$@"
}
