#!/usr/bin/env bash
# Fuzzes the GIF reader (and the writer on what it read) with libFuzzer for a bounded time.
# Builds with clang under ASan and UBSan into build-fuzz/. Not part of the default test run.
#   scripts/fuzz.sh [SECONDS]      default 300
# A finding stops the run and leaves the input in build-fuzz/artifacts/; copy it into
# tests/data/fuzz-regressions/ (named after what it broke) so that the test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"

bash scripts/deps.sh --test
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFLIPVANE_FUZZ=ON -DFLIPVANE_SANITIZE=ON >/dev/null
cmake --build build-fuzz --parallel "$(nproc 2>/dev/null || echo 2)" --target gif_load_fuzzer

corpus=build-fuzz/corpus
artifacts=build-fuzz/artifacts
mkdir -p "$corpus" "$artifacts"
# Old findings seed the run too: they sit next to the paths that once broke.
cp -n tests/fuzz/seeds/* tests/data/fuzz-regressions/*.gif "$corpus"/ 2>/dev/null || true

ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
./build-fuzz/gif_load_fuzzer "$corpus" \
  -dict=tests/fuzz/gif.dict \
  -max_total_time="$seconds" \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -malloc_limit_mb=256 \
  -max_len=65536 \
  -print_final_stats=1 \
  -artifact_prefix="$artifacts/"
