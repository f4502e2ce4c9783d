# libspng, which decodes PNG input and encodes zemdump's pictures on every host, as the
# target spng::spng.
#
# On Linux it is the distribution's library (Debian: libspng-dev), found by pkg-config.
# The Windows build compiles it from Debian's source package instead: `apt-get source
# libspng` unpacks it into the build folder once (the version of the installed
# libspng-dev when there is one, so both hosts run the same code), and spng.c is built
# here as Debian builds it (C99, no architecture-specific code) against mingw-w64's
# static zlib (libz-mingw-w64-dev). Nothing of libspng is kept in the repository.
#   ZEM_SPNG_SOURCE_DIR  a libspng source tree (holding spng/spng.c) to use instead
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET GLOBAL spng)
  add_library(spng::spng ALIAS PkgConfig::SPNG)
  return()
endif()

set(ZEM_SPNG_SOURCE_DIR "" CACHE PATH "libspng source tree for the Windows build (fetched with apt-get source when empty)")

# Stops the configuration, naming what is missing and the one-time step that brings it.
function(zem_spng_missing what)
  message(FATAL_ERROR
    "The Windows build compiles libspng from Debian's source package, and ${what}\n"
    "One-time step (as root; README, section Windows), then run `make windows` again:\n"
    "  apt-get install dpkg-dev\n"
    "  a deb-src entry beside the deb one: in /etc/apt/sources.list.d/debian.sources,\n"
    "  'Types: deb deb-src' (or a 'deb-src' line in /etc/apt/sources.list)\n"
    "  apt-get update\n"
    "Or give a libspng source tree with -DZEM_SPNG_SOURCE_DIR=<folder holding spng/spng.c>.")
endfunction()

# The libspng source tree in `folder`, fetched there with apt-get source unless present.
function(zem_fetch_spng_source folder out)
  file(GLOB found ${folder}/libspng-*/spng/spng.c)
  if(NOT found)
    find_program(ZEM_APT_GET apt-get)
    find_program(ZEM_DPKG_SOURCE dpkg-source)
    if(NOT ZEM_APT_GET)
      zem_spng_missing("apt-get is not on this machine.")
    endif()
    if(NOT ZEM_DPKG_SOURCE)
      zem_spng_missing("apt-get source needs dpkg-source (package dpkg-dev), which is not installed.")
    endif()
    set(package libspng)
    execute_process(COMMAND dpkg-query -W -f=\${source:Version} libspng-dev
      OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND version)
      set(package libspng=${version})
    endif()
    file(REMOVE_RECURSE ${folder})
    file(MAKE_DIRECTORY ${folder})
    message(STATUS "Fetching ${package} with apt-get source into ${folder}")
    execute_process(COMMAND ${ZEM_APT_GET} source ${package}
      WORKING_DIRECTORY ${folder} RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
    file(GLOB found ${folder}/libspng-*/spng/spng.c)
    if(NOT status EQUAL 0 OR NOT found)
      if(log MATCHES "deb-src")
        set(reason "APT's sources have no deb-src entry, which `apt-get source` needs.")
      elseif(log MATCHES "Unable to find a source package")
        set(reason "APT knows no source package ${package} (no deb-src entry, or no apt-get update since).")
      else()
        set(reason "`apt-get source ${package}` failed.")
      endif()
      zem_spng_missing("${reason}\napt-get said:\n${log}")
    endif()
  endif()
  list(GET found 0 source)
  get_filename_component(source ${source} DIRECTORY)
  get_filename_component(source ${source} DIRECTORY)
  set(${out} ${source} PARENT_SCOPE)
endfunction()

set(source ${ZEM_SPNG_SOURCE_DIR})
if(NOT source)
  zem_fetch_spng_source(${CMAKE_BINARY_DIR}/libspng-source source)
elseif(NOT EXISTS ${source}/spng/spng.c)
  message(FATAL_ERROR "ZEM_SPNG_SOURCE_DIR=${source} holds no spng/spng.c")
endif()
message(STATUS "libspng for the Windows build from ${source}")

find_package(ZLIB REQUIRED)
add_library(zem_spng STATIC ${source}/spng/spng.c)
set_target_properties(zem_spng PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
target_include_directories(zem_spng SYSTEM PUBLIC ${source}/spng)
target_compile_definitions(zem_spng PUBLIC SPNG_STATIC PRIVATE SPNG_DISABLE_OPT)
target_link_libraries(zem_spng PUBLIC ZLIB::ZLIB)
add_library(spng::spng ALIAS zem_spng)
