# The CMake package (find_package(zem)) and the loader's pkg-config file. The package
# works from the install tree (<prefix>/lib/cmake/zem) and from this build folder
# (zem_DIR=<build>): both hold zemConfig.cmake, its version file, the exported
# targets and zem_add_archive.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(ZEM_PACKAGE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zem)
set(ZEM_PACKAGE_FILES zemConfig.cmake zemAddArchive.cmake)

write_basic_package_version_file(${CMAKE_BINARY_DIR}/zemConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
foreach(file ${ZEM_PACKAGE_FILES})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/${file} ${CMAKE_BINARY_DIR}/${file} COPYONLY)
endforeach()
export(EXPORT zemTargets NAMESPACE zem:: FILE ${CMAKE_BINARY_DIR}/zemTargets.cmake)

install(EXPORT zemTargets NAMESPACE zem:: DESTINATION ${ZEM_PACKAGE_INSTALL_DIR})
install(FILES ${CMAKE_BINARY_DIR}/zemConfig.cmake ${CMAKE_BINARY_DIR}/zemAddArchive.cmake
              ${CMAKE_BINARY_DIR}/zemConfigVersion.cmake
        DESTINATION ${ZEM_PACKAGE_INSTALL_DIR})

# The .pc file finds the prefix from its own place, so it stays right whatever
# prefix `cmake --install --prefix` is given.
file(RELATIVE_PATH ZEM_PC_PREFIX_FROM_PCDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ZEM_PC_PREFIX_FROM_PCDIR "${ZEM_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/zemloader.pc.in ${CMAKE_BINARY_DIR}/zemloader.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/zemloader.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
