# Thin wrapper over the CMake presets, so a fresh clone needs two commands.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST = ctest --preset
QUIET = > /dev/null
# Runs one stage of `make test`: its name, then how it ended and how long it took.
STAGE = @sh tests/run_stage.sh
# The version that the repository's sources are formatted with, where there is one.
CLANG_FORMAT ?= $(shell command -v clang-format-14 2>/dev/null || echo clang-format)

.PHONY: all build setup mutants test test-debug test-asan test-tsan test-terminal test-format test-fuzz \
	test-windows test-web test-neovim test-editors bench fuzz fuzz-long demo format format-check clean windows \
	asan-build

all: build

build:
	@cmake --preset debug $(QUIET)
	@cmake --build --preset debug -j $(JOBS) $(QUIET)

# What the stages need (tests/needs.txt): the Debian packages as root (else
# the one command to run is printed), and the npm packages.
setup:
	@sh tests/setup.sh

# Installs what the stages need first, so that no stage is skipped for a
# missing program; every stage runs even when an earlier one failed (or the
# set-up did), so one run shows them all; the status is a failure if any of
# them failed.
test:
	@failed=""; \
	sh tests/setup.sh || failed=" setup"; \
	for stage in debug asan tsan terminal format fuzz windows web neovim editors; do \
	  $(MAKE) --no-print-directory test-$$stage || failed="$$failed $$stage"; \
	done; \
	if [ -n "$$failed" ]; then echo "make test: failed:$$failed" >&2; exit 1; fi

# A stage: its name, the programs it cannot run without (missing: the stage is
# skipped with the reason) and its commands.
test-debug:
	$(STAGE) debug "cmake" "$(MAKE) --no-print-directory build && $(CTEST) debug -j $(JOBS) -LE terminal"

test-asan:
	$(STAGE) asan "cmake" "$(MAKE) --no-print-directory asan-build && $(CTEST) asan -j $(JOBS) -LE terminal"

# Only the threaded tests need ThreadSanitizer.
test-tsan:
	$(STAGE) tsan "cmake" "cmake --preset tsan $(QUIET) && cmake --build --preset tsan -j $(JOBS) $(QUIET) \
		&& $(CTEST) tsan -j $(JOBS) -LE terminal"

# zopl-demo, built with AddressSanitizer, in tmux panes (tests/terminal).
test-terminal:
	$(STAGE) terminal "cmake tmux" "$(MAKE) --no-print-directory asan-build && $(CTEST) asan -j $(JOBS) -L terminal"

test-format:
	$(STAGE) format "$(CLANG_FORMAT) git" "$(MAKE) --no-print-directory format-check"

test-fuzz:
	$(STAGE) fuzz "clang++" "$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=20"

# The Windows programs under Wine, through ctest (tests/windows/run_tests.sh).
test-windows:
	$(STAGE) windows "x86_64-w64-mingw32-g++-posix wine wineserver script" \
		"$(MAKE) --no-print-directory windows && sh tests/windows/run_tests.sh $(JOBS)"

# The playground page in headless Chromium, against the native build's
# screens (tests/web/run_tests.sh).
test-web:
	$(STAGE) web "cmake em++ node npm chromium" "sh tests/web/run_tests.sh $(JOBS)"

# zopl-lsp from headless Neovim with the setup of docs/editors.md (tests/editors).
test-neovim:
	$(STAGE) neovim "cmake nvim" "$(MAKE) --no-print-directory build && sh tests/editors/neovim_test.sh build/bin"

# The grammar's fixtures and the VS Code extension packed (editors/editors.mk).
test-editors:
	$(STAGE) editors "node npm" "$(MAKE) --no-print-directory editors"

# The deliberate faults of tests/mutants, each in turn in a scratch tree,
# against the debug build's tests and the tmux ones (MUTANTS= names some);
# prints which were caught and which missed. Not part of make test.
mutants:
	@JOBS=$(JOBS) sh tests/mutants/run_mutants.sh $(MUTANTS)

asan-build:
	@cmake --preset asan $(QUIET)
	@cmake --build --preset asan -j $(JOBS) $(QUIET)

bench:
	@cmake --preset release $(QUIET)
	@cmake --build --preset release -j $(JOBS) $(QUIET)
	@for b in build/release/bin/bench_*; do echo "== $$b"; $$b || exit 1; done
	@if command -v python3 > /dev/null; then \
		python3 bench/suite/run_suite.py --bin build/release/bin --report docs/performance.md; \
	else echo "bench: no python3; the whole-program suite and docs/performance.md are skipped"; fi

# Each fuzzer runs for FUZZ_SECONDS on its own, after the inputs kept in
# fuzz/corpus/<target>/; a crash fails the run and joins that folder.
FUZZ_SECONDS ?= 60
fuzz:
	@CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DZOPL_FUZZ=ON -DZOPL_TESTS=OFF \
		-DZOPL_WERROR=ON $(QUIET)
	@cmake --build build/fuzz -j $(JOBS) $(QUIET)
	@sh fuzz/run_fuzzers.sh build/fuzz $(FUZZ_SECONDS)

# Deep fuzzing, on demand and not part of make test: every fuzzer for
# FUZZ_SECONDS (an hour unless given), FUZZ_WORKERS processes at once (half
# the processors, at most 8); the grown corpus is merged back, minimised,
# into fuzz/corpus/<target>/ for the short stage, and the table of
# executions, coverage and findings goes to build/fuzz/fuzz_long.txt.
# FUZZ_TARGETS picks some of them (names without fuzz_).
FUZZ_WORKERS ?= $(shell n=$$(( $$(nproc 2>/dev/null || echo 2) / 2 )); [ $$n -ge 1 ] || n=1; \
	[ $$n -le 8 ] || n=8; echo $$n)
fuzz-long:
	@CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DZOPL_FUZZ=ON -DZOPL_TESTS=OFF \
		-DZOPL_WERROR=ON $(QUIET)
	@cmake --build build/fuzz -j $(JOBS) $(QUIET)
	@sh fuzz/run_long.sh build/fuzz $(if $(filter file,$(origin FUZZ_SECONDS)),3600,$(FUZZ_SECONDS)) \
		$(FUZZ_WORKERS) $(FUZZ_TARGETS)

# Cross build for Windows with MinGW-w64: the libraries and zopl-demo.exe
# first, then the test programs, in build/windows/bin (run them with wine;
# see docs/windows.md).
# The toolchain is given only when the folder is new: CMake keeps it and warns
# about it on every later configure.
windows:
	@cmake -S . -B build/windows \
		$$([ -f build/windows/CMakeCache.txt ] || echo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake) \
		-DCMAKE_BUILD_TYPE=Debug -DZOPL_BENCH=OFF -DZOPL_WERROR=ON $(QUIET)
	@cmake --build build/windows -j $(JOBS) --target zopl-demo $(QUIET)
	@cmake --build build/windows -j $(JOBS) $(QUIET)

# The Debian package: a Release build for /usr, with libzopl shared and static,
# without the tests, packed by CPack into $(PACKAGE_DIR)/zopl_<version>_<arch>.deb
# (README.md: installing it and removing it).
PACKAGE_DIR ?= build/package
.PHONY: package
package:
	@cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DBUILD_SHARED_LIBS=ON -DZOPL_ALSO_STATIC=ON -DZOPL_TESTS=OFF $(QUIET)
	@cmake --build $(PACKAGE_DIR) -j $(JOBS) $(QUIET)
	@rm -f $(PACKAGE_DIR)/zopl_*.deb
	@cd $(PACKAGE_DIR) && { cpack -G DEB > cpack.log 2>&1 || { cat cpack.log; exit 1; }; }
	@ls $(PACKAGE_DIR)/zopl_*.deb

# Only the demo host, without the tests, so GoogleTest is not needed.
demo:
	@echo "building zopl-demo alone in build/demo (no tests), then running it in examples/"
	@cmake --preset demo $(QUIET)
	@cmake --build --preset demo -j $(JOBS) $(QUIET)
	@cd examples && ../build/demo/bin/zopl-demo

format:
	@$(CLANG_FORMAT) -i $$(git ls-files '*.cpp' '*.h')

format-check:
	@$(CLANG_FORMAT) --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf build

# make web, make playground: the playground page (web/web.mk).
include web/web.mk
# make editors: the grammar tested and the VS Code extension packed.
include editors/editors.mk
