#!/usr/bin/env bash
# Installs, builds (Release) and starts linkhort, with the store given as argument if any.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release --target linkhort lkh
# Without an argument the program opens the last store, or the default store in the user's
# data folder, which it creates on the first start.
exec ./build-release/linkhort "$@"
