#!/usr/bin/env bash
# Sets everything up, builds Lumora, the tools (korvane-pack, ...) and the examples in Release, and starts Lumora.
#
# With a display, Lumora opens its 320 x 240 window and the keyboard stands in for the handheld's buttons
# (arrows, space, tab, return, Z, X, left control or caps lock end it). Without one, it runs on SDL's dummy
# video driver, a stand-in button file is pressed after about two seconds, and Lumora ends normally.
#
# With --armel as the first argument, Lumora is built for the handheld's CPU (Debian armel: ARMv5TE without
# a floating-point unit) in build-armel-release/ and run headless under qemu-arm, the same way.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

emulator=()
if [[ "${1:-}" == "--armel" ]]; then
  shift
  bash "$top/scripts/setup.sh" --armel
  sysroot="$top/build-armel/sysroot"
  bash "$top/scripts/make_armel_sysroot.sh" "$sysroot"
  build="$top/build-armel-release"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-armel.cmake" -DKORVANE_ARMEL_SYSROOT="$sysroot" >/dev/null
  emulator=(qemu-arm -L "$sysroot")
  export SDL_VIDEODRIVER=dummy
else
  bash "$top/scripts/setup.sh"
  build="$top/build-release"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
echo "Built in $build: lumora, the tools ($(cd "$build" && ls -d korvane-* 2>/dev/null | tr '\n' ' ')) and the examples."

lumora="$build/lumora"
if [[ -n "${DISPLAY:-}" && -z "${SDL_VIDEODRIVER:-}" ]]; then
  exec "$lumora" "$@"
fi

# Headless: a file stands in for /dev/GPIO; after two seconds it reads as the return button held.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
buttons="$work/gpio"
printf '\x00\x00\x00\x00' > "$buttons"
snapshot="$work/lumora-last-frame.png"
( sleep 2; printf '\x00\x01\x00\x00' | dd of="$buttons" conv=notrunc status=none ) &
if [[ ${#emulator[@]} -gt 0 ]]; then
  echo "Running the handheld build under qemu-arm, headless;" \
       "the return button is pressed in about two seconds."
else
  echo "No display: running headless; the return button is pressed in about two seconds."
fi
set +e
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" KORVANE_GPIO="$buttons" \
  KORVANE_SNAPSHOT="$snapshot" "${emulator[@]}" "$lumora" "$@"
status=$?
set -e
wait
echo "Lumora ended with status $status."
if [[ -f "$snapshot" ]]; then
  kept="$build/lumora-last-frame.png"
  cp "$snapshot" "$kept"
  echo "Its last frame is saved in $kept"
fi
exit $status
