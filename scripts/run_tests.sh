#!/usr/bin/env bash
# Sets everything up, builds the whole suite and runs it; builds the template game from copies outside the
# repository (against an install, with pkg-config, through add_subdirectory); then builds it all again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs it there; then runs each fuzz target for a bounded
# time; then builds the suite for the handheld's CPU (Debian armel: ARMv5TE, no floating-point unit) and runs
# it under qemu-arm. Exits non-zero on any failure or sanitizer report.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${KORVANE_FUZZ_SECONDS:-60}

bash "$top/scripts/setup.sh" --tests

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

echo "== Build and test"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$jobs"
ctest --test-dir "$top/build" -j"$jobs" --output-on-failure

echo "== Build the template game as an outsider: installed package, pkg-config, add_subdirectory"
bash "$top/scripts/check_package.sh" "$top/build"

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions="$top/tests/lsan.supp"
cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_BENCH=OFF >/dev/null
cmake --build "$top/build-sanitize" -j"$jobs"
ctest --test-dir "$top/build-sanitize" -j"$jobs" --output-on-failure

# A few valid inputs per fuzz target, so that the fuzzers start inside the readers rather than at their doors.
seed_corpus() {
  local name=$1 corpus=$2
  case "$name" in
    pack_reader_fuzz)
      "$top/build/korvane-pack" create "$corpus/seed-end" --as level1.txt "$top/README.md" >/dev/null
      "$top/build/korvane-pack" create --from-start "$corpus/seed-start" --as a "$top/CMakeLists.txt" >/dev/null ;;
    bmp_reader_fuzz)
      convert -size 7x5 xc:red "BMP3:$corpus/rgb24.bmp"
      convert -size 6x4 gradient:black-white -type palette -compress none "BMP3:$corpus/indexed.bmp"
      convert -size 5x3 xc:white -type bilevel "BMP3:$corpus/mono.bmp" ;;
    png_reader_fuzz)
      convert -size 7x5 xc:red "$corpus/rgb.png"
      convert -size 6x4 gradient:black-white "PNG8:$corpus/palette.png"
      convert -size 5x3 xc:"rgba(0,0,255,0.5)" "PNG32:$corpus/rgba.png"
      convert -size 8x8 gradient: -interlace PNG "$corpus/interlaced.png" ;;
    session_message_fuzz)
      # A piece-size byte, then an announcement, a text to all, a count query and an id assignment.
      python3 -c 'import struct,sys; m=lambda t,g,s,p=b"": struct.pack("<BHHH",t,len(p),g,s)+p+b"\0"; rec=struct.pack("<iHBB",-1,0xFFFE,0,0)+b"ann".ljust(128,b"\0")+bytes(12); sys.stdout.buffer.write(b"\x05"+m(1,0,0,rec)+m(3,0xFFFF,101,b"hello")+m(101,0,101)+m(103,0,101,b"\x65\x00")+m(2,101,0))' >"$corpus/session.bin" ;;
    input_script_fuzz)
      printf 'korvane-input 1\n# frame word x y buttons\n5 00000040 10 20 1\n9 0007ffff\nend 40\n' >"$corpus/steps.txt"
      printf 'korvane-input 1\n30 00000100\nhold\n' >"$corpus/hold.txt" ;;
    qxm_text_fuzz)
      printf 'QXMA 1.1 # a quad\n4 0 0 1 0 1 1 0 1\n1 0 0 0 4 0 0 1 1 2 2 3 3\n1 4 0 0 0 0 0 1 1 0 0 0 0 1 1 1 0 0 0 1 0 1 0 0 0 1\n' >"$corpus/quad.txt"
      printf 'QXMA 1.0 3 0 0 1 0 0 1 1 0 0 0 3 0 0 1 1 2 2 2 3 0 0 0 1 0 0 0 1 0 3 0 0 1 1 0 1 0 1 1\n' >"$corpus/old.txt" ;;
    qxm_binary_fuzz)
      python3 "$top/fuzz/make_qxm_seeds.py" "$corpus" ;;
  esac
}

if compgen -G "$top/fuzz/*.cpp" >/dev/null; then
  echo "== Fuzz for ${fuzz_seconds} s per target"
  CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_FUZZ=ON -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
  cmake --build "$top/build-fuzz" -j"$jobs"
  for source in "$top"/fuzz/*.cpp; do
    name=$(basename "$source" .cpp)
    corpus="$top/build-fuzz/corpus-$name"
    mkdir -p "$corpus"
    seed_corpus "$name" "$corpus"
    echo "-- $name"
    # The readers' own lines for each bad input (millions in a run) are not wanted; libFuzzer reports on stderr.
    "$top/build-fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb=300 \
      -print_final_stats=1 "$corpus" >/dev/null 2>"$top/build-fuzz/$name.log" || { tail -n 60 "$top/build-fuzz/$name.log"; exit 1; }
    grep -E "stat::number_of_executed_units" "$top/build-fuzz/$name.log" || true
  done
fi
# The handheld build: a plain build (no sanitizer, no fuzzing), its tests under qemu-arm. The folder of armel
# packages is made once and kept in build-armel/sysroot.
echo "== Build and test for the handheld (armel) under qemu-arm"
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
armel_start=$SECONDS
bash "$top/scripts/make_armel_sysroot.sh" "$top/build-armel/sysroot"
armel_built=$SECONDS
cmake -S "$top" -B "$top/build-armel" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-armel.cmake" \
  -DKORVANE_ARMEL_SYSROOT="$top/build-armel/sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_BENCH=OFF >/dev/null
cmake --build "$top/build-armel" -j"$jobs"
armel_tested=$SECONDS
ctest --test-dir "$top/build-armel" -j"$jobs" --output-on-failure
echo "-- armel: packages $((armel_built - armel_start)) s, build $((armel_tested - armel_built)) s," \
     "tests $((SECONDS - armel_tested)) s"
echo "All tests passed."
