#!/usr/bin/env bash
# Counts the ARM instructions per frame of Lumora and of the example games, as the handheld would execute
# them: each program is built for armel in Release (build-armel-release/), run headless under qemu-arm with
# an execution trace, and its return button is pressed after a while. scripts/frame_instructions.py turns
# the trace into instructions per frame, per call of PresentFrame, KeyState and the pacing, and the most expensive
# functions.
#
# Usage: count_frame_instructions.sh [SECONDS]   (how long each program runs before the press; 60 by default)
# The trace runs about a thousand times slower than the program alone, so frames always miss their deadline
# and the pacing never sleeps: the counts hold the work of a frame, not the waiting for its deadline.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}

bash "$top/scripts/setup.sh" --armel
sysroot="$top/build-armel/sysroot"
bash "$top/scripts/make_armel_sysroot.sh" "$sysroot"
build="$top/build-armel-release"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-armel.cmake" -DKORVANE_ARMEL_SYSROOT="$sysroot" >/dev/null
programs=(lumora)
for source in "$top"/examples/*.cpp; do programs+=("example_$(basename "$source" .cpp)"); done
cmake --build "$build" -j"$(nproc)" --target "${programs[@]}"

work=$(mktemp -d "$build/count-XXXXXX")
trap 'rm -rf "$work"' EXIT
for program in "${programs[@]}"; do
  echo "== $program"
  printf '\x00\x00\x00\x00' > "$work/gpio"
  ( sleep "$seconds"; printf '\x00\x01\x00\x00' | dd of="$work/gpio" conv=notrunc status=none ) &
  presser=$!
  ( cd "$build" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KORVANE_GPIO="$work/gpio" \
      qemu-arm -L "$sysroot" -E LD_DEBUG=files -d in_asm,exec,nochain -D "$work/trace.log" "./$program" \
      >"$work/output.log" 2>"$work/loader.log" ) || true
  wait "$presser" || true
  python3 "$top/scripts/frame_instructions.py" "$work/trace.log" "$work/loader.log" --sysroot "$sysroot" \
    --calls _Z12PresentFramev,_Z8KeyStatei,_Z14PaceToDeadlineRdd --top 8
  rm -f "$work/trace.log"
done
