# zem's CMake package: find_package(zem CONFIG REQUIRED) gives
#   zem::zem               the converter (an imported executable)
#   zem::zemloader         the archive loader, a shared library, with its include folder
#   zem::zemloader_static  the same loader as a static library
#   zem_add_archive(<target> SETTINGS <settings file> [PASCAL] [OUTPUT_DIRECTORY <dir>])
# The same files serve an installed zem (<prefix>/lib/cmake/zem) and a build tree
# (zem_DIR=<build folder>).
if(CMAKE_VERSION VERSION_LESS 3.20)
  set(zem_FOUND FALSE)
  set(zem_NOT_FOUND_MESSAGE "zem's CMake package needs CMake 3.20 or newer (dependency files of build steps)")
  return()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/zemTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/zemAddArchive.cmake")
