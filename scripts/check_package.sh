#!/usr/bin/env bash
# Builds the template game (examples/template/) as an outsider would, from copies outside the repository:
# against `cmake --install` of the given build into a temporary prefix with find_package(Korvane), with
# pkg-config korvane and one compiler line, and through add_subdirectory of this checkout. Each game is run
# headless with the return button held and must end normally having shown its frame.
#
#   bash scripts/check_package.sh [KORVANE_BUILD_FOLDER]     (default: build/)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build}
jobs=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

run_game() {
  local game=$1 folder
  folder=$(dirname "$game")
  printf '\x00\x01\x00\x00' > "$folder/gpio"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KORVANE_GPIO="$folder/gpio" KORVANE_SNAPSHOT="$folder/frame.bmp" \
    timeout 60 "$game" > "$folder/game.log" 2>&1 || { cat "$folder/game.log"; echo "$game did not end normally"; return 1; }
  [[ -s "$folder/frame.bmp" ]] || { echo "$game showed no frame"; return 1; }
  echo "   ran $(basename "$game"): ended normally, frame shown"
}

echo "-- install into a temporary prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in lib/libkorvane.a include/korvane/korvane.h include/korvane/video/screen.h bin/korvane-pack \
            lib/cmake/Korvane/KorvaneConfig.cmake lib/cmake/Korvane/KorvaneConfigVersion.cmake \
            lib/pkgconfig/korvane.pc; do
  [[ -e "$prefix/$file" ]] || { echo "missing from the install: $file"; exit 1; }
done

echo "-- template with find_package(Korvane) against the install"
cp -r "$top/examples/template" "$work/with-package"
cmake -S "$work/with-package" -B "$work/with-package/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/with-package/build" -j"$jobs" >/dev/null
run_game "$work/with-package/build/my_game"

echo "-- template with pkg-config korvane"
mkdir -p "$work/with-pkg-config"
cp "$top/examples/template/main.cpp" "$work/with-pkg-config/"
# shellcheck disable=SC2046
# The public headers stay warning-free in a game built with warnings as errors.
g++ -std=c++17 -Wall -Wextra -Werror "$work/with-pkg-config/main.cpp" -o "$work/with-pkg-config/my_game" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs korvane)
run_game "$work/with-pkg-config/my_game"

echo "-- template with add_subdirectory of the checkout"
cp -r "$top/examples/template" "$work/with-checkout"
cmake -S "$work/with-checkout" -B "$work/with-checkout/build" -DKORVANE_CHECKOUT="$top" >/dev/null
cmake --build "$work/with-checkout/build" -j"$jobs" >/dev/null
run_game "$work/with-checkout/build/my_game"
echo "The template game builds and runs against the install, with pkg-config and through add_subdirectory."
