#!/usr/bin/env bash
# Builds the thread and playback tests under ThreadSanitizer into build-tsan/ and runs them.
# Painter threads and the main thread share documents, bitmaps and the painter list; saving, lossy
# compression and the best-quality encoder share their work out among threads; any data race
# between them is a failure here.
#   scripts/tsan.sh            the thread, playback and picture-control tests
#   scripts/tsan.sh REGEX      only the CTest cases matching REGEX
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFLIPVANE_TSAN=ON -DFLIPVANE_TESTS=ON >/dev/null

# The suites that start threads; those not (yet) in the tree are skipped.
wanted=(platform_tests gif_tests imaging_tests PictureControlTest)
available=$(ninja -C build-tsan -t targets all | sed -n 's/^\([A-Za-z0-9_]*\): .*/\1/p')
targets=()
for t in "${wanted[@]}"; do
  if grep -qx "$t" <<<"$available"; then
    targets+=("$t")
  fi
done
cmake --build build-tsan --parallel "$jobs" --target "${targets[@]}"

# Newer kernels randomise mmap with more bits than ThreadSanitizer's shadow layout allows; run the
# tests without address randomisation when setarch can switch it off.
runner=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  runner=(setarch "$(uname -m)" -R)
fi

export TSAN_OPTIONS="halt_on_error=1:abort_on_error=0:second_deadlock_stack=1:exitcode=66:suppressions=$PWD/tests/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
pattern="${1:-^(Thread|Event|Clock|ThreadList|Playback|DocumentDrawing|CompositionScaled|FrameRendering|FrameDrawing|PictureControl|Cases/(PainterFrameDelay|ScaledWait)|Table/Composition|ParallelWork|RowWavefront|Writer|LossyCompression|ScenePalette|BestAnimation|BestQualityLossless)}"
"${runner[@]}" ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" --timeout 600 -R "$pattern"
