#!/usr/bin/env bash
# Configures and builds one of the project's build trees.
#   scripts/configure.sh editor   -> build/        optimised editor and command-line tool
#   scripts/configure.sh tests    -> build-tests/  everything, with tests, under ASan and UBSan
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
# A compiler cache, when the machine has one, makes rebuilding a second checkout cheap.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
case "${1:-editor}" in
  editor)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
    cmake --build build --parallel "$jobs" --target flipvane flipvane-cli
    ;;
  tests)
    cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
      -DFLIPVANE_SANITIZE=ON -DFLIPVANE_TESTS=ON -DFLIPVANE_BENCH=ON
    cmake --build build-tests --parallel "$jobs"
    ;;
  *)
    echo "usage: $0 editor|tests" >&2
    exit 2
    ;;
esac
