# Installs the Debian packages that are missing, once, without questions. Sourced by run.sh and test.sh.
BUILD_PACKAGES=(cmake ninja-build g++ libgtest-dev qt6-base-dev qt6-qpa-plugins)
TEST_PACKAGES=(clang libclang-rt-14-dev shapelib gdal-bin python3 python3-pyshp python3-dbfread python3-numpy
  xvfb xauth xdotool x11-utils imagemagick dpkg-dev)
# The Windows stage: the mingw-w64 cross compilers, GoogleTest's sources, Wine and makensis.
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb xauth xdotool
  x11-utils python3 python3-pyshp nsis)
# The browser stage: Debian's emscripten (with the node modules its tools load), node for the
# module's tests, headless Chromium with its driver for the page's, and pyshp for test inputs.
BROWSER_PACKAGES=(cmake ninja-build g++ python3 python3-pyshp emscripten nodejs node-acorn chromium chromium-driver
  python3-selenium)
# What the benchmarks need beyond the tests (bench/run.sh's shapelib peer, bench/micro.sh); no
# test uses them, so ./test.sh leaves them out.
BENCH_PACKAGES=(libshp-dev libbenchmark-dev)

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
  # man-db's trigger would index the manual pages of every new package at the end (many seconds
  # for this many packages); it is held off during the install, and man-db's daily job indexes
  # them instead.
  local man_flag=/var/lib/man-db/auto-update held_man=0 status=0
  if [ -e "$man_flag" ] && "${sudo[@]}" rm -f "$man_flag"; then held_man=1; fi
  # One transaction for everything missing; unsafe-io skips dpkg's sync after every file, which
  # costs minutes on a fresh machine and protects only against a power loss during the install.
  "${sudo[@]}" apt-get install -y -q --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "${missing[@]}" ||
    status=$?
  [ "$held_man" -eq 0 ] || "${sudo[@]}" touch "$man_flag"
  return "$status"
}
