# Two entry points for a fresh machine: `make demo` and `make test`.
BUILD ?= build
DEMO_BUILD ?= build-demo
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
WINDOWS_BUILD ?= build-windows
DEB_BUILD ?= build-deb
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

# cmake --build runs make below this one: no "Entering directory" lines from it.
MAKEFLAGS += --no-print-directory

.PHONY: all build demo test test-asan bench fuzz windows windows-zip test-windows deb clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The demo needs only the two programs: its own build folder, no tests, benchmarks or fuzzing.
demo:
	@cmake -S . -B $(DEMO_BUILD) -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_TESTS=OFF \
	  -DZEM_BUILD_BENCH=OFF -DZEM_BUILD_FUZZ=OFF >/dev/null
	@cmake --build $(DEMO_BUILD) -j $(JOBS) --target zem zemdump
	@sh examples/run_demo.sh $(DEMO_BUILD)/zem

# ctest names the tests it skipped but not why: the summary adds each one's reason.
test: build
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) \
	  --output-junit "$(abspath $(BUILD))/ctest-results.xml" || status=$$?; \
	  python3 tools/skipped_tests.py "$(abspath $(BUILD))/ctest-results.xml"; exit $$status

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZEM_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Google Benchmark comes from the distribution (README, Requirements): the configure
# step says so and stops when it is missing.
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_BENCH=ON -DZEM_BUILD_TESTS=OFF >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do if [ -x "$$b" ]; then "$$b" || exit 1; fi; done

fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEM_BUILD_FUZZ=ON -DZEM_BUILD_TESTS=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@sh fuzz/run_all.sh $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

# zem.exe and zemdump.exe, cross-built with mingw-w64 (static: no DLL beyond the system's).
# The first configuration fetches libspng's Debian source package into the build folder
# (cmake/spng.cmake); it says what is missing when the source cannot be had.
windows:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_TESTS=OFF >/dev/null
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The release zip: zem.exe, zemdump.exe, the loader's header and library, the man pages as text.
windows-zip: windows
	cd $(WINDOWS_BUILD) && cpack -G ZIP

# The Debian package of a release build installed under /usr: build-deb/zem_<version>_<arch>.deb.
deb:
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DZEM_DEBIAN_LAYOUT=ON -DZEM_BUILD_TESTS=OFF >/dev/null
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

# The Windows programs under Wine: conformance, examples, paths, safety cases.
test-windows: build windows
	sh tools/wine/run_wine_checks.sh $(WINDOWS_BUILD) $(BUILD)

clean:
	rm -rf $(BUILD) $(DEMO_BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) $(DEB_BUILD)
