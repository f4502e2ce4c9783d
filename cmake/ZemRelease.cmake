# What a release carries beside the programs and libraries: the licence and the
# changelog, and the packages CPack makes of an install.
#   Linux:   make deb          a Debian package (configured with ZEM_DEBIAN_LAYOUT=ON)
#   Windows: make windows-zip  the release ZIP, with README.txt and LICENSE.txt in CR LF

set(CPACK_PACKAGE_NAME zem)
set(CPACK_PACKAGE_VENDOR "the zem authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sprite sheets and BFNT+ fonts into a pattern archive")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Text files for Windows readers: CR LF line ends, .txt names.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/README-windows.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY
                 NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_BINARY_DIR}/CHANGELOG.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt ${CMAKE_BINARY_DIR}/CHANGELOG.txt
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME zem-${PROJECT_VERSION}-windows-x86_64)
  include(CPack)
  return()
endif()

if(NOT ZEM_DEBIAN_LAYOUT)
  install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  return()
endif()

# A Debian package: the licence as copyright, the changelog and the man pages gzipped
# without a time stamp, so that the package is the same for the same sources.
find_program(ZEM_GZIP gzip REQUIRED)
set(ZEM_DEBIAN_DOC ${CMAKE_BINARY_DIR}/debian-doc)
file(MAKE_DIRECTORY ${ZEM_DEBIAN_DOC}/man)
function(zem_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND ${ZEM_GZIP} -9nc ${source} > ${target}
    DEPENDS ${source} VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ZEM_DEBIAN_GZIPPED ${target})
endfunction()
zem_gzip(${CMAKE_SOURCE_DIR}/CHANGELOG.md ${ZEM_DEBIAN_DOC}/changelog.gz)
install(FILES ${ZEM_DEBIAN_DOC}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
foreach(page ${ZEM_MAN_PAGES})
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
  zem_gzip(${ZEM_MAN_DIR}/${page} ${ZEM_DEBIAN_DOC}/man/${page}.gz)
  install(FILES ${ZEM_DEBIAN_DOC}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
get_property(ZEM_DEBIAN_GZIPPED GLOBAL PROPERTY ZEM_DEBIAN_GZIPPED)
add_custom_target(debian_doc ALL DEPENDS ${ZEM_DEBIAN_GZIPPED})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the zem authors <zem@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION [=[zem converts the sprite sheets (BMP, PNG) and BFNT+ fonts that a settings file
names into one pattern archive (.ZEM) with a shared 256-color palette, and a C
header or Pascal unit of numbered constants. zemdump lists, checks and draws
archives. The loader library (shared and static, with its header, CMake package
and pkg-config file) reads them back in a game.]=])
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The loader's shared library: the dynamic linker's cache is renewed through the trigger.
file(WRITE ${CMAKE_BINARY_DIR}/debian-control/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian-control/triggers)
include(CPack)
