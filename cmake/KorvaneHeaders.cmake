# The public headers, by rule: every header under runtime/<subsystem>/ except those that
# cmake/internal_headers.txt names. They are installed under include/korvane/, and korvane.h brings them
# all in through the list written here, so that a new public header needs no edit anywhere.
file(GLOB KORVANE_ALL_HEADERS CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/runtime
     ${PROJECT_SOURCE_DIR}/runtime/*/*.h)
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/internal_headers.txt KORVANE_INTERNAL_HEADERS REGEX "^[^#].*")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/internal_headers.txt)
set(KORVANE_PUBLIC_HEADERS ${KORVANE_ALL_HEADERS})
if(KORVANE_INTERNAL_HEADERS)
  list(REMOVE_ITEM KORVANE_PUBLIC_HEADERS ${KORVANE_INTERNAL_HEADERS})
endif()
list(SORT KORVANE_PUBLIC_HEADERS)

set(KORVANE_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
set(list_text "// Every public header of the runtime, gathered when the build is configured; korvane.h includes it.\n")
string(APPEND list_text "#pragma once\n\n")
foreach(header ${KORVANE_PUBLIC_HEADERS})
  string(APPEND list_text "#include \"${header}\"\n")
endforeach()
file(CONFIGURE OUTPUT ${KORVANE_GENERATED_INCLUDE_DIR}/korvane_public_headers.h CONTENT "${list_text}" @ONLY)
# <korvane/korvane.h> in the build tree, as in an install.
file(CONFIGURE OUTPUT ${KORVANE_GENERATED_INCLUDE_DIR}/korvane/korvane.h
     CONTENT "#include \"${PROJECT_SOURCE_DIR}/runtime/korvane.h\"\n" @ONLY)
