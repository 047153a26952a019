# The playground page (docs/playground.md): the library's sources and
# web/playground.cpp built with em++ into build/web/, beside the page's own
# files and its bundled examples. Included by the Makefile.
EMXX ?= em++
# Emscripten's optimiser runs on Node.js and needs acorn from Debian's modules.
WEB_ENV = NODE_PATH=/usr/share/nodejs
WEB_OUT = build/web
WEB_OBJECTS_DIR = build/web-objects

# Every library folder with the web's platform folders, which the build picks
# as CMake picks <folder>/posix/ or <folder>/windows/ for a native one.
WEB_SOURCES = $(wildcard runtime/*.cpp runtime/web/*.cpp console/*.cpp console/web/*.cpp \
	terminal/*.cpp engine/*.cpp engine/web/*.cpp embed/*.cpp) web/playground.cpp
WEB_OBJECTS = $(WEB_SOURCES:%.cpp=$(WEB_OBJECTS_DIR)/%.o)
WEB_VERSION_HEADER = $(WEB_OBJECTS_DIR)/include/zopl/version.h
# -O3: here both smaller and faster than -O2; -Os is a little smaller and
# slower still (docs/playground.md).
WEB_OPTIMIZE ?= -O3
WEB_CXXFLAGS = -std=c++20 $(WEB_OPTIMIZE) -Wall -Wextra -Werror -I. -Iinclude \
	-I$(WEB_OBJECTS_DIR)/include
# One file that works from file:// as well (the .wasm inside it), no threads,
# and a heap that grows with the script.
WEB_LDFLAGS = $(WEB_OPTIMIZE) -sENVIRONMENT=web -sMODULARIZE -sEXPORT_NAME=createZoplModule \
	-sSINGLE_FILE -sALLOW_MEMORY_GROWTH -sFILESYSTEM=0 -sEXPORTED_FUNCTIONS=_malloc,_free
# The page's own examples first, hello.zopl the first of all: the page opens it.
WEB_FIRST_EXAMPLE = web/examples/hello.zopl
WEB_EXAMPLES = $(WEB_FIRST_EXAMPLE) $(filter-out $(WEB_FIRST_EXAMPLE),$(sort $(wildcard web/examples/*.zopl))) \
	$(sort $(wildcard examples/*.zopl))
WEB_PAGE = $(addprefix $(WEB_OUT)/,index.html playground.js playground.css)
# The editor: CodeMirror from npm (tests/web/node_modules.sh installs it at the
# versions of web/editor/package-lock.json), bundled by esbuild into one file.
WEB_EDITOR_MODULES = build/web-editor-node/node_modules

.PHONY: web web-compressed playground

web: $(WEB_OUT)/zopl.js $(WEB_OUT)/examples.js $(WEB_OUT)/editor.js $(WEB_PAGE)

$(WEB_OUT)/editor.js: web/editor/editor.mjs web/editor/package-lock.json
	@mkdir -p $(@D)
	@sh tests/web/node_modules.sh editor >/dev/null
	@NODE_PATH=$(WEB_EDITOR_MODULES) $(WEB_EDITOR_MODULES)/.bin/esbuild $< --bundle --format=iife \
	  --minify --legal-comments=none --log-level=warning --outfile=$@

$(WEB_OUT)/zopl.js: $(WEB_OBJECTS)
	@mkdir -p $(@D)
	@$(WEB_ENV) $(EMXX) $(WEB_LDFLAGS) $^ -o $@

$(WEB_OBJECTS_DIR)/%.o: %.cpp | $(WEB_VERSION_HEADER)
	@mkdir -p $(@D)
	@$(WEB_ENV) $(EMXX) $(WEB_CXXFLAGS) -MMD -MP -c $< -o $@

-include $(WEB_OBJECTS:.o=.d)

# The version from CMakeLists.txt, the one place it is written, as CMake fills it in.
$(WEB_VERSION_HEADER): include/zopl/version.h.in CMakeLists.txt
	@mkdir -p $(@D)
	@version=$$(sed -n 's/^project(zopl VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt); \
	sed -e "s/@PROJECT_VERSION@/$$version/" \
	    -e "s/@PROJECT_VERSION_MAJOR@/$$(echo $$version | cut -d. -f1)/" \
	    -e "s/@PROJECT_VERSION_MINOR@/$$(echo $$version | cut -d. -f2)/" \
	    -e "s/@PROJECT_VERSION_PATCH@/$$(echo $$version | cut -d. -f3)/" $< > $@

# The examples as the bytes of their files, in base64, for the page to pick from.
$(WEB_OUT)/examples.js: $(WEB_EXAMPLES) web/web.mk
	@mkdir -p $(@D)
	@{ echo "// The bundled examples: file name and bytes in base64 (made by make web)."; \
	  echo "const zoplExamples = ["; \
	  for file in $(WEB_EXAMPLES); do printf '  ["%s", "%s"],\n' "$$(basename $$file)" "$$(base64 -w0 $$file)"; done; \
	  echo "];"; } > $@

$(WEB_OUT)/%: web/%
	@mkdir -p $(@D)
	@cp $< $@

# Each of the page's files gzip-compressed beside it, for web/serve.py to send.
WEB_SERVED = $(WEB_OUT)/zopl.js $(WEB_OUT)/examples.js $(WEB_OUT)/editor.js $(WEB_PAGE)
web-compressed: $(WEB_SERVED:%=%.gz)

$(WEB_OUT)/%.gz: $(WEB_OUT)/%
	@gzip -9 -n -c $< > $@

# Serves the built page, compressed, on this machine only.
WEB_PORT ?= 8000
playground: web web-compressed
	@python3 web/serve.py $(WEB_OUT) $(WEB_PORT)

# The runtime's tests built with em++ and run under Node.js, so that the
# number code's path for this standard library is tested where it runs
# (tests/web/run_tests.sh). GoogleTest comes from the sources Debian ships.
GTEST_SOURCE = /usr/src/googletest/googletest
WEB_TESTS_DIR = build/web-tests
WEB_TEST_SOURCES = $(addprefix tests/runtime/,number_text_test.cpp random_test.cpp text_test.cpp \
	input_source_test.cpp)
WEB_TEST_OBJECTS = $(WEB_TEST_SOURCES:%.cpp=$(WEB_TESTS_DIR)/%.o) $(WEB_TESTS_DIR)/gtest-all.o \
	$(WEB_TESTS_DIR)/gtest_main.o
# Their warnings are the native builds' to find.
WEB_TEST_CXXFLAGS = -std=c++20 -O2 -I. -Itests -I$(GTEST_SOURCE)/include \
	-include tests/web/wasm_to_chars.h

.PHONY: web-tests
web-tests: $(WEB_TESTS_DIR)/runtime_tests.js

$(WEB_TESTS_DIR)/runtime_tests.js: $(WEB_TEST_OBJECTS) \
		$(filter $(WEB_OBJECTS_DIR)/runtime/%,$(WEB_OBJECTS))
	@$(WEB_ENV) $(EMXX) -O2 -sENVIRONMENT=node -sSINGLE_FILE -sALLOW_MEMORY_GROWTH $^ -o $@

$(WEB_TESTS_DIR)/tests/%.o: tests/%.cpp
	@mkdir -p $(@D)
	@$(WEB_ENV) $(EMXX) $(WEB_TEST_CXXFLAGS) -MMD -MP -c $< -o $@

$(WEB_TESTS_DIR)/gtest-%.o: $(GTEST_SOURCE)/src/gtest-%.cc
	@mkdir -p $(@D)
	@$(WEB_ENV) $(EMXX) -std=c++20 -O2 -I$(GTEST_SOURCE)/include -I$(GTEST_SOURCE) -c $< -o $@

$(WEB_TESTS_DIR)/gtest_main.o: $(GTEST_SOURCE)/src/gtest_main.cc
	@mkdir -p $(@D)
	@$(WEB_ENV) $(EMXX) -std=c++20 -O2 -I$(GTEST_SOURCE)/include -c $< -o $@

-include $(WEB_TEST_OBJECTS:.o=.d)
