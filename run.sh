#!/usr/bin/env bash
# Installs what is missing, builds, and starts build/lodrin (with FILE it converts and ends).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target lodrin lodrin-convert >/dev/null
exec build/lodrin "$@"
