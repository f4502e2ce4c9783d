# The libFuzzer harnesses, one per input surface (<name>.cpp here): built by `make fuzz`
# (fuzz/CMakeLists.txt) and replayed under ctest (fuzz/replay.cmake).
set(ZEM_FUZZ_HARNESSES
  aseprite_fuzz bfnt_fuzz bmp_fuzz loader_fuzz palette_import_fuzz png_fuzz
  settings_fuzz symbol_file_fuzz temporary_name_fuzz)
# Sources a harness takes beside zemcore: zemdump's symbol file reader and page text.
set(ZEM_FUZZ_SOURCES_symbol_file_fuzz
  ${CMAKE_SOURCE_DIR}/src/zemdump/symbol_file.cpp ${CMAKE_SOURCE_DIR}/src/zemdump/html_text.cpp)
