# Puts the R package together in PACKAGE_DIR: the package's own files from
# TEMPLATE_DIR, the library's SOURCES and HEADERS (paths relative to
# SOURCE_DIR, kept as they are under src/; the lists come from the file LISTS),
# the shipped EXAMPLE under inst/examples, the version and the licence in
# DESCRIPTION and LICENSE and the objects to build in src/Makevars. Files that did not change keep their time,
# so that R CMD INSTALL compiles again only what changed.
cmake_minimum_required(VERSION 3.20)
include(${LISTS})
set(sources ${SOURCES})
set(headers ${HEADERS})
set(package_files ${PACKAGE_FILES})

foreach(file ${package_files})
  if(NOT file MATCHES "\\.in$")
    configure_file(${TEMPLATE_DIR}/${file} ${PACKAGE_DIR}/${file} COPYONLY)
  endif()
endforeach()
# R CMD INSTALL compiles a source again when it changed, but knows nothing of
# the headers it includes: a changed header makes every object stale.
set(headers_changed FALSE)
foreach(file ${headers})
  set(copy ${PACKAGE_DIR}/src/${file})
  if(EXISTS ${copy})
    file(SHA256 ${SOURCE_DIR}/${file} new_hash)
    file(SHA256 ${copy} old_hash)
    if(NOT new_hash STREQUAL old_hash)
      set(headers_changed TRUE)
    endif()
  endif()
endforeach()
if(headers_changed)
  file(GLOB_RECURSE stale ${PACKAGE_DIR}/src/*.o ${PACKAGE_DIR}/src/*.so)
  if(stale)
    file(REMOVE ${stale})
  endif()
endif()
foreach(file ${sources} ${headers})
  configure_file(${SOURCE_DIR}/${file} ${PACKAGE_DIR}/src/${file} COPYONLY)
endforeach()
get_filename_component(example_name ${EXAMPLE} NAME)
get_filename_component(example_folder ${EXAMPLE} DIRECTORY)
get_filename_component(example_folder ${example_folder} NAME)
configure_file(${SOURCE_DIR}/${EXAMPLE}
               ${PACKAGE_DIR}/inst/examples/${example_folder}/${example_name} COPYONLY)

file(STRINGS ${SOURCE_DIR}/include/quilar/version.h version_line REGEX "kVersion = \"")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" QUILAR_VERSION "${version_line}")
# The licence as R names it (MIT + file LICENSE: the year and the holder) from
# the repository's LICENSE.
file(STRINGS ${SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright \\(c\\) ")
if(NOT copyright_line MATCHES "^Copyright \\(c\\) ([0-9]+) (.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(QUILAR_COPYRIGHT_YEAR ${CMAKE_MATCH_1})
set(QUILAR_COPYRIGHT_HOLDER ${CMAKE_MATCH_2})
configure_file(${TEMPLATE_DIR}/LICENSE.in ${PACKAGE_DIR}/LICENSE @ONLY)
configure_file(${TEMPLATE_DIR}/DESCRIPTION.in ${PACKAGE_DIR}/DESCRIPTION @ONLY)

set(objects)
foreach(file ${sources})
  string(REGEX REPLACE "\\.cpp$" ".o" object ${file})
  list(APPEND objects ${object})
endforeach()
file(GLOB glue RELATIVE ${TEMPLATE_DIR}/src ${TEMPLATE_DIR}/src/*.cpp)
foreach(file ${glue})
  string(REGEX REPLACE "\\.cpp$" ".o" object ${file})
  list(APPEND objects ${object})
endforeach()
list(JOIN objects " \\\n  " QUILAR_OBJECTS)
configure_file(${TEMPLATE_DIR}/src/Makevars.in ${PACKAGE_DIR}/src/Makevars @ONLY)

# A file that left the package (renamed or removed in the repository, or no
# longer a source of the library) leaves the folder too; what R CMD INSTALL
# compiles stays.
set(expected DESCRIPTION LICENSE src/Makevars
    inst/examples/${example_folder}/${example_name})
foreach(file ${package_files})
  if(NOT file MATCHES "\\.in$")
    list(APPEND expected ${file})
  endif()
endforeach()
foreach(file ${sources} ${headers})
  list(APPEND expected src/${file})
endforeach()
file(GLOB_RECURSE present RELATIVE ${PACKAGE_DIR} ${PACKAGE_DIR}/*)
foreach(file ${present})
  if(NOT file IN_LIST expected AND NOT file MATCHES "^src/.*\\.(o|so|rds)$")
    file(REMOVE ${PACKAGE_DIR}/${file})
  endif()
endforeach()
