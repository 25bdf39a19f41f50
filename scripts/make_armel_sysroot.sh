#!/usr/bin/env bash
# Makes the folder of Debian armel packages that the handheld build compiles against and that qemu-arm runs
# its programs in: SDL 1.2, SDL_mixer, libpng, zlib, LZO, GoogleTest and the tests' baselines (Mesa's OSMesa,
# the Boost Graph Library), with every library they need down to the C library. The packages are only
# unpacked (mmdebstrap's extract variant); nothing of the build machine's own package set changes. A folder
# made before with the same package list is kept as it is.
#
# Usage: make_armel_sysroot.sh FOLDER   (scripts/setup.sh --armel installs mmdebstrap and the cross tools)
set -euo pipefail
sysroot=${1:?usage: make_armel_sysroot.sh FOLDER}

packages=(libc6-dev libstdc++-12-dev libsdl1.2-dev libsdl-mixer1.2-dev libpng-dev zlib1g-dev liblzo2-dev
          libgtest-dev libgmock-dev libosmesa6-dev libboost-graph-dev)
wanted="bookworm armel libraries-only ${packages[*]}"
stamp="$sysroot/.korvane-sysroot"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$wanted" ]]; then
  exit 0
fi

# The build machine's own package sources, so that the same mirror (and its security updates) serves both;
# mmdebstrap falls back to Debian's main mirror without them.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f "$file" ]] && grep -qE '^[[:space:]]*(deb|URIs:)' "$file" && sources+=("$file")
done

echo "Unpacking Debian armel packages into $sysroot"
partial="$sysroot.partial"
rm -rf "$partial" "$sysroot"
mkdir -p "$(dirname "$sysroot")"
mmdebstrap --quiet --variant=extract --architectures=armel --include="$(IFS=,; echo "${packages[*]}")" \
  bookworm "$partial" "${sources[@]}"
# Only headers and libraries are wanted. qemu-arm -L looks up every absolute path an emulated program opens in
# this folder first, so a program folder here (python3 comes in with the baselines' dependencies) would shadow
# the build machine's own programs that the tests start.
rm -rf "$partial/bin" "$partial/sbin" "$partial/usr/bin" "$partial/usr/sbin" "$partial/usr/local/bin"
echo "$wanted" > "$partial/.korvane-sysroot"
mv "$partial" "$sysroot"
