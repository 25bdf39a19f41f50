#!/usr/bin/env bash
# Installs what building Korvane needs on Debian 12; with --armel what the handheld build needs as well (the
# ARM cross compiler, qemu-arm, mmdebstrap for its package folder); with --tests what the test suite needs,
# the handheld build's included. Installs only packages that are missing; as root directly, otherwise through
# sudo.
set -euo pipefail

packages=(build-essential cmake pkg-config git libsdl1.2-dev libsdl-mixer1.2-dev libpng-dev zlib1g-dev
          liblzo2-dev psmisc ncurses-bin)
# The handheld build's packages come without what they recommend: qemu-user recommends qemu-user-binfmt,
# which would register ARM programs with the machine's kernel (the tests start them through qemu-arm
# themselves), and mmdebstrap recommends tools for modes other than the one used here.
armel_packages=(crossbuild-essential-armel qemu-user mmdebstrap gpg)
armel=0
for option in "$@"; do
  case "$option" in
    --tests)
      packages+=(libgtest-dev libgmock-dev libbenchmark-dev imagemagick sox libsox-fmt-all python3 clang-14
                 libclang-rt-14-dev libosmesa6-dev valgrind libboost-graph-dev)
      armel=1 ;;
    --armel)
      armel=1 ;;
  esac
done

missing_of() {
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      echo "$package"
    fi
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
missing_armel=()
if [[ $armel -eq 1 ]]; then
  mapfile -t missing_armel < <(missing_of "${armel_packages[@]}")
fi
[[ ${#missing[@]} -eq 0 && ${#missing_armel[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]} ${missing_armel[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
updated=0
# Installs the given packages (after apt-get's own options), updating the package lists once if that fails.
install() {
  if ! "${as_root[@]}" apt-get install -y -q "$@"; then
    if [[ $updated -eq 0 ]]; then
      "${as_root[@]}" apt-get update -q
      updated=1
    fi
    "${as_root[@]}" apt-get install -y -q "$@"
  fi
}
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  install "${missing[@]}"
fi
if [[ ${#missing_armel[@]} -gt 0 ]]; then
  echo "Installing for the handheld build: ${missing_armel[*]}"
  install --no-install-recommends "${missing_armel[@]}"
fi
