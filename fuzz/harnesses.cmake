# The libFuzzer harnesses, one per input surface (<name>.cpp here): built by `make fuzz`
# (fuzz/CMakeLists.txt) and replayed under ctest (fuzz/replay.cmake).
set(ZEM_FUZZ_HARNESSES
  aseprite_fuzz bfnt_fuzz bmp_fuzz loader_fuzz palette_import_fuzz png_fuzz
  settings_fuzz temporary_name_fuzz)
