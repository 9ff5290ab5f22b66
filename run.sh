#!/usr/bin/env bash
# Installs, builds (Release) and starts linkhort. Without an argument it opens the default
# store in the user's data folder, creating it first when it does not exist.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release --target linkhort lkh
store="${1:-}"
if [ -z "$store" ]; then
    store="$(./build-release/lkh default-store)"
    if [ ! -e "$store" ]; then
        mkdir -p "$(dirname "$store")"
        ./build-release/lkh new "$store" >/dev/null 2>&1 || store=""
    fi
fi
if [ -n "$store" ]; then
    exec ./build-release/linkhort "$store"
fi
exec ./build-release/linkhort
