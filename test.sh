#!/usr/bin/env bash
# Installs, builds and runs every test. Test servers (HTTP, FTP, SMTP) are started on
# 127.0.0.1 by the tests themselves, on free ports.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build
# The vsftpd tests log in a local account of their own (they skip without it).
if [ "$(id -u)" -eq 0 ]; then
    tests/servers/setup-ftp-account
fi
cd build
ctest --output-on-failure "$@"
