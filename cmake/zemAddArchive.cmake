# zem_add_archive(<target> SETTINGS <settings file> [PASCAL] [OUTPUT_DIRECTORY <dir>]
#                 [WARNINGS_AS_ERRORS] [MESSAGES <form>] [OPTIONS <args>...])
#
# Adds a build step that converts <settings file> with zem::zem into <dir> (default:
# the current binary folder), and an INTERFACE library <target> whose include folder
# is <dir>. Linking <target> makes `#include "<name>.ZEH"` work and converts the art
# before the code that includes it is compiled. zem writes a dependency file on each
# run, so the step reruns when the settings file or any image, font or palette it
# names changes, and only then. The source tree is never written to.
#
# WARNINGS_AS_ERRORS runs zem with -W --strict: a doubtful settings line fails the
# build. MESSAGES <form> passes --messages=<form> (sjis, utf8 or en; without it zem
# follows ZEM_MESSAGES and the locale). OPTIONS passes further arguments as they are.
#
# The archive is the step's output; the symbol file is its byproduct. zem rewrites the
# symbol file only when its bytes change, so an image that changes pixels but no
# constant recompiles nothing that includes the header, with Ninja and with Make.
#
# Target properties of <target>:
#   ZEM_ARCHIVE      full path of the archive (<dir>/<name>.ZEM)
#   ZEM_SYMBOL_FILE  full path of the header (<dir>/<name>.ZEH) or Pascal unit
#                    (<dir>/ZEM_<name>.pas)
include_guard(GLOBAL)

# Dependency file paths are taken relative to the current binary folder with both
# the Ninja and the Makefile generators.
cmake_policy(PUSH)
if(POLICY CMP0116)
  cmake_policy(SET CMP0116 NEW)
endif()

function(zem_add_archive target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PASCAL;WARNINGS_AS_ERRORS" "SETTINGS;OUTPUT_DIRECTORY;MESSAGES" "OPTIONS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zem_add_archive(${target}): unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SETTINGS)
    message(FATAL_ERROR "zem_add_archive(${target}): SETTINGS <settings file> is required")
  endif()
  if(DEFINED arg_MESSAGES AND NOT arg_MESSAGES MATCHES "^(sjis|utf8|en)$")
    message(FATAL_ERROR "zem_add_archive(${target}): MESSAGES takes sjis, utf8 or en, not '${arg_MESSAGES}'")
  endif()
  if(NOT TARGET zem::zem)
    message(FATAL_ERROR "zem_add_archive(${target}): zem::zem is not defined; call find_package(zem) first")
  endif()

  cmake_path(ABSOLUTE_PATH arg_SETTINGS BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
             OUTPUT_VARIABLE settings)
  if(arg_OUTPUT_DIRECTORY)
    cmake_path(ABSOLUTE_PATH arg_OUTPUT_DIRECTORY BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE
               OUTPUT_VARIABLE output_dir)
  else()
    set(output_dir "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  # zem names its outputs after the settings file without its last extension.
  cmake_path(GET settings STEM LAST_ONLY name)
  set(archive "${output_dir}/${name}.ZEM")
  if(arg_PASCAL)
    set(symbol_file "${output_dir}/ZEM_${name}.pas")
    set(language_option -p)
  else()
    set(symbol_file "${output_dir}/${name}.ZEH")
    set(language_option)
  endif()
  set(depfile "${CMAKE_CURRENT_BINARY_DIR}/${target}.ZEM.d")
  set(zem_options ${arg_OPTIONS})
  if(arg_WARNINGS_AS_ERRORS)
    list(APPEND zem_options -W --strict)
  endif()
  if(DEFINED arg_MESSAGES)
    list(APPEND zem_options --messages=${arg_MESSAGES})
  endif()

  file(MAKE_DIRECTORY "${output_dir}")
  add_custom_command(
    OUTPUT "${archive}"
    BYPRODUCTS "${symbol_file}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_dir}"
    COMMAND zem::zem -v0 ${language_option} ${zem_options} --output-dir "${output_dir}" --depfile "${depfile}"
            "${settings}"
    DEPENDS "${settings}" "$<TARGET_FILE:zem::zem>"
    DEPFILE "${depfile}"
    COMMENT "Converting ${arg_SETTINGS} with zem"
    VERBATIM)
  add_custom_target(${target}_convert ALL DEPENDS "${archive}")

  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE "${output_dir}")
  add_dependencies(${target} ${target}_convert)
  set_target_properties(${target} PROPERTIES ZEM_ARCHIVE "${archive}" ZEM_SYMBOL_FILE "${symbol_file}")
endfunction()

cmake_policy(POP)
