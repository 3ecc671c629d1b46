# Shared steps of the project's scripts: install what is missing, configure, build.
# Sourced, not run.
set -euo pipefail

TSR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages every build needs.
TSR_BUILD_PACKAGES=(g++ cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev
  libbenchmark-dev zlib1g-dev unzip zip python3 libcurl4-openssl-dev
  libgtk-3-dev xvfb xdotool rapidjson-dev nodejs openssl libeigen3-dev liblz4-dev
  libabsl-dev libzip-dev clang-format libglm-dev libcereal-dev libboost-dev libpng-dev
  libcairo2-dev libimgui-dev libglib2.0-dev libicu-dev
  libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core libpango1.0-dev
  liblua5.4-dev)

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

# tsr_build BUILD_DIR [cmake options...]
tsr_build() {
  local dir=$1; shift
  cmake -S "$TSR_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
