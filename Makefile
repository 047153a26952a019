# Thin wrapper over the CMake presets, so a fresh clone needs two commands.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST = ctest --preset
QUIET = > /dev/null

.PHONY: all build test test-debug test-asan test-tsan bench fuzz demo format clean windows

all: build

build:
	@cmake --preset debug $(QUIET)
	@cmake --build --preset debug -j $(JOBS) $(QUIET)

test: test-debug test-asan test-tsan

test-debug: build
	@$(CTEST) debug -j $(JOBS)

test-asan:
	@cmake --preset asan $(QUIET)
	@cmake --build --preset asan -j $(JOBS) $(QUIET)
	@$(CTEST) asan -j $(JOBS)

# Only the threaded tests need ThreadSanitizer.
test-tsan:
	@cmake --preset tsan $(QUIET)
	@cmake --build --preset tsan -j $(JOBS) $(QUIET)
	@$(CTEST) tsan -j $(JOBS)

bench:
	@cmake --preset release $(QUIET)
	@cmake --build --preset release -j $(JOBS) $(QUIET)
	@for b in build/release/bin/bench_*; do echo "== $$b"; $$b || exit 1; done

# Each fuzzer runs for FUZZ_SECONDS on its own.
FUZZ_SECONDS ?= 60
fuzz:
	@CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DZOPL_FUZZ=ON -DZOPL_TESTS=OFF $(QUIET)
	@cmake --build build/fuzz -j $(JOBS) $(QUIET)
	@for f in build/fuzz/bin/fuzz_*; do echo "== $$f"; $$f -max_total_time=$(FUZZ_SECONDS) 2>&1 | tail -n 1 || exit 1; done

# Cross build for Windows with MinGW-w64: the libraries and zopl-demo.exe
# first, then the test programs, in build/windows/bin (run them with wine;
# see docs/windows.md).
windows:
	@cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
		-DCMAKE_BUILD_TYPE=Debug -DZOPL_BENCH=OFF $(QUIET)
	@cmake --build build/windows -j $(JOBS) --target zopl-demo $(QUIET)
	@cmake --build build/windows -j $(JOBS) $(QUIET)

demo: build
	@cd examples && ../build/bin/zopl-demo

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf build
