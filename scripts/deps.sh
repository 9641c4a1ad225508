# Installs the Debian packages that are missing, once, without questions. Sourced by run.sh and test.sh.
BUILD_PACKAGES=(cmake ninja-build g++ libgtest-dev qt6-base-dev qt6-qpa-plugins)
TEST_PACKAGES=(clang libclang-rt-14-dev shapelib libshp-dev gdal-bin python3 python3-pyshp python3-dbfread
  xvfb xauth xdotool x11-utils imagemagick libbenchmark-dev dpkg-dev)

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}
