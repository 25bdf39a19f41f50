# cmake --install: the library, the public headers under include/korvane/ (subsystem folders kept), the
# korvane-* tools, the CMake package Korvane (target Korvane::korvane) and the pkg-config file korvane.pc.
include(CMakePackageConfigHelpers)

install(TARGETS korvane EXPORT KorvaneTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(header ${KORVANE_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/runtime/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvane/${folder})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/runtime/korvane.h ${KORVANE_GENERATED_INCLUDE_DIR}/korvane_public_headers.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/korvane)
if(KORVANE_INSTALLED_TOOLS)
  install(TARGETS ${KORVANE_INSTALLED_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(KORVANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Korvane)
install(EXPORT KorvaneTargets NAMESPACE Korvane:: DESTINATION ${KORVANE_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KorvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KorvaneConfig.cmake INSTALL_DESTINATION ${KORVANE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KorvaneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KorvaneConfig.cmake ${PROJECT_BINARY_DIR}/KorvaneConfigVersion.cmake
        DESTINATION ${KORVANE_CMAKE_DIR})

# korvane.pc finds its prefix from its own place, so that the install can be moved.
file(RELATIVE_PATH KORVANE_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" KORVANE_PC_TO_PREFIX "${KORVANE_PC_TO_PREFIX}")
string(STRIP "${KORVANE_PC_REQUIRES}" KORVANE_PC_REQUIRES)
if(CMAKE_DL_LIBS)
  set(KORVANE_PC_DL "-l${CMAKE_DL_LIBS}")
else()
  set(KORVANE_PC_DL "")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/korvane.pc.in ${PROJECT_BINARY_DIR}/korvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/korvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
