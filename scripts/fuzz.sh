#!/usr/bin/env bash
# Fuzzes one of our readers with libFuzzer for a bounded time. Builds with clang under ASan and
# UBSan into build-fuzz/. Not part of the default test run.
#   scripts/fuzz.sh [SECONDS] [TARGET]    default 300 seconds, target gif
# Targets: gif (the GIF reader, and the writer on what it read), gif-resave (the same, and giflib
# must read whole what the writer saved of every input the reader took), bitmap (the BMP reader,
# the DIB reader's pixel format conversions, packed DIBs), edit (the GIF reader, then the edit
# command's operations on what it read).
# A finding stops the run and leaves the input in build-fuzz/artifacts/; copy it into the target's
# regression folder (named after what it broke) so that the test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
target="${2:-gif}"
case "$target" in
  gif)
    fuzzer=gif_load_fuzzer
    seeds=(tests/fuzz/seeds/* tests/data/fuzz-regressions/*.gif)
    options=(-dict=tests/fuzz/gif.dict)
    ;;
  gif-resave)
    fuzzer=gif_resave_fuzzer
    seeds=(tests/fuzz/seeds/* tests/data/fuzz-regressions/*.gif)
    options=(-dict=tests/fuzz/gif.dict)
    ;;
  edit)
    fuzzer=edit_fuzzer
    seeds=(tests/fuzz/seeds/* tests/data/fuzz-regressions/*.gif tests/data/edit-fuzz-regressions/*.gif)
    options=(-dict=tests/fuzz/gif.dict)
    ;;
  bitmap)
    fuzzer=bitmap_load_fuzzer
    seeds=(tests/fuzz/bitmap-seeds/* tests/data/bitmap-fuzz-regressions/*.[bd][mi][pb])
    options=(-dict=tests/fuzz/bitmap.dict)
    ;;
  *)
    echo "usage: $0 [SECONDS] [gif|gif-resave|edit|bitmap]" >&2
    exit 2
    ;;
esac

bash scripts/deps.sh --test
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFLIPVANE_FUZZ=ON -DFLIPVANE_SANITIZE=ON >/dev/null
cmake --build build-fuzz --parallel "$(nproc 2>/dev/null || echo 2)" --target "$fuzzer"

corpus=build-fuzz/corpus-$target
artifacts=build-fuzz/artifacts
mkdir -p "$corpus" "$artifacts"
# Old findings seed the run too: they sit next to the paths that once broke.
cp -n "${seeds[@]}" "$corpus"/ 2>/dev/null || true

ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
"./build-fuzz/$fuzzer" "$corpus" \
  "${options[@]}" \
  -max_total_time="$seconds" \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -malloc_limit_mb=256 \
  -max_len=65536 \
  -print_final_stats=1 \
  -artifact_prefix="$artifacts/"
