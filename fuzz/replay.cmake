# Included by the test build: one replay executable per harness, and a ctest test that
# runs its seed corpus and its kept crashers.
include(${CMAKE_SOURCE_DIR}/fuzz/harnesses.cmake)
foreach(name ${ZEM_FUZZ_HARNESSES})
  set(harness ${CMAKE_SOURCE_DIR}/fuzz/${name}.cpp)
  add_executable(${name}_replay ${harness} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp ${ZEM_FUZZ_SOURCES_${name}})
  target_link_libraries(${name}_replay PRIVATE zemcore)
  target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${name}_replay PRIVATE zemloader_static)
  target_compile_options(${name}_replay PRIVATE ${ZEM_WARNINGS})
  add_test(NAME ${name}_replay
    COMMAND ${name}_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name} ${CMAKE_SOURCE_DIR}/fuzz/crashers/${name})
endforeach()
