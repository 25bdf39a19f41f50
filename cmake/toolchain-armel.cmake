# Cross build for the handheld's CPU: ARMv5TE without a floating-point unit, which is Debian's armel
# architecture, with Debian's arm-linux-gnueabi cross compiler (crossbuild-essential-armel).
#
# Libraries and headers come from a sysroot of Debian armel packages, made by scripts/make_armel_sysroot.sh
# (scripts/run_tests.sh and scripts/run_lumora.sh --armel make it in build-armel/sysroot). Name it with
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armel.cmake -DKORVANE_ARMEL_SYSROOT=<folder> ...
# or the environment variable KORVANE_ARMEL_SYSROOT.
#
# Programs built here run on an x86-64 machine under qemu-arm (Debian's qemu-user): CMake puts the emulator
# before every test executable, test discovery and build step that runs a built program, and the tests' own
# process runner puts it before the ARM programs they start (tests/support/).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv5te)

set(KORVANE_ARMEL_TRIPLET arm-linux-gnueabi)
if(NOT KORVANE_ARMEL_SYSROOT)
  set(KORVANE_ARMEL_SYSROOT "$ENV{KORVANE_ARMEL_SYSROOT}")
endif()
if(NOT KORVANE_ARMEL_SYSROOT OR NOT IS_DIRECTORY "${KORVANE_ARMEL_SYSROOT}/usr/lib/${KORVANE_ARMEL_TRIPLET}")
  message(FATAL_ERROR "No armel sysroot at '${KORVANE_ARMEL_SYSROOT}': make one with "
                      "scripts/make_armel_sysroot.sh <folder> and pass -DKORVANE_ARMEL_SYSROOT=<folder>")
endif()
# The try-compile projects CMake makes while configuring read this file again; they need the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANE_ARMEL_SYSROOT)

set(CMAKE_C_COMPILER ${KORVANE_ARMEL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KORVANE_ARMEL_TRIPLET}-g++)
set(CMAKE_SYSROOT "${KORVANE_ARMEL_SYSROOT}")

# The compiler's defaults already are armel's; said here so that the build never drifts to a newer core or
# to hardware floating point. -Wno-psabi: GCC notes at every vector of 64-bit values that their passing
# changed in GCC 7.1; everything here is built by one compiler, so the note says nothing.
set(CMAKE_C_FLAGS_INIT "-march=armv5te -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -mfloat-abi=soft -Wno-psabi")

# Shared libraries name further libraries of the sysroot (SDL names ALSA, PulseAudio, X11...); the linker
# has to find those there too, never on the build machine.
set(_korvane_armel_libdirs "${KORVANE_ARMEL_SYSROOT}/usr/lib/${KORVANE_ARMEL_TRIPLET}:${KORVANE_ARMEL_SYSROOT}/lib/${KORVANE_ARMEL_TRIPLET}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_korvane_armel_libdirs}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_korvane_armel_libdirs}")

set(CMAKE_FIND_ROOT_PATH "${KORVANE_ARMEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only into the sysroot and prefixes the paths it reports with it.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} "${KORVANE_ARMEL_SYSROOT}/usr/lib/${KORVANE_ARMEL_TRIPLET}/pkgconfig:${KORVANE_ARMEL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KORVANE_ARMEL_SYSROOT}")

# qemu-arm finds the dynamic loader and the shared libraries in the sysroot.
find_program(KORVANE_QEMU_ARM qemu-arm)
if(NOT KORVANE_QEMU_ARM)
  message(FATAL_ERROR "qemu-arm not found: install Debian's qemu-user")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${KORVANE_QEMU_ARM};-L;${KORVANE_ARMEL_SYSROOT}")
