# The playground page (docs/playground.md), made by CMake with emscripten's
# toolchain file (web/CMakeLists.txt) from the same source lists as the native
# build, in build/web-cmake; the page goes to build/web/. Included by the Makefile.
WEB_OUT = build/web
WEB_BUILD = build/web-cmake
# -O3: here both smaller and faster than -O2; -Os is a little smaller and
# slower still (docs/playground.md).
WEB_OPTIMIZE ?= -O3

.PHONY: web web-compressed web-tests web-configure playground

# Each target below is a build of the one tree: ask for them one at a time,
# not side by side under make -j.
# emcmake gives the toolchain file when the folder is new: CMake keeps it and
# warns about it on every later configure.
web-configure:
	@$$([ -f $(WEB_BUILD)/CMakeCache.txt ] || echo emcmake) cmake -S . -B $(WEB_BUILD) \
		-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=$(WEB_OPTIMIZE) -DNDEBUG" \
		-DZOPL_WERROR=ON -DZOPL_WEB_OUT=$(CURDIR)/$(WEB_OUT) $(QUIET)

web: web-configure
	@cmake --build $(WEB_BUILD) -j $(JOBS) --target page $(QUIET)

# Each of the page's files gzip-compressed beside it, for web/serve.py to send.
web-compressed: web-configure
	@cmake --build $(WEB_BUILD) -j $(JOBS) --target page-compressed $(QUIET)

# Serves the built page, compressed, on this machine only.
WEB_PORT ?= 8000
playground: web-compressed
	@python3 web/serve.py $(WEB_OUT) $(WEB_PORT)

# The runtime's tests built with em++, run under Node.js by tests/web/run_tests.sh
# (tests/web/CMakeLists.txt).
web-tests: web-configure
	@cmake --build $(WEB_BUILD) -j $(JOBS) --target runtime_tests $(QUIET)
