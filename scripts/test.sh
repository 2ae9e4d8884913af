#!/usr/bin/env bash
# Installs what is missing (the test peers too), builds everything under ASan and UBSan into
# build-tests/ and runs every test. Exits non-zero on any failure or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
bash scripts/configure.sh tests
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build-tests --output-on-failure --parallel "$jobs" --timeout 600
