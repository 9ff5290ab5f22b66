#!/usr/bin/env bash
# Installs, builds and runs every test. Test servers (HTTP, FTP, SMTP) are started on
# 127.0.0.1 by the tests themselves, on free ports.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build
cd build
ctest --output-on-failure "$@"
