#!/bin/sh
# run_tests.sh [JOBS]: the web stage of make test. Builds the playground page
# (make web), the runtime's tests with em++ (make web-tests) and the native
# case_screen, runs the runtime's tests under Node.js, then the page's test in
# headless Chromium (playground_test.mjs) with puppeteer-core from npm
# (node_modules.sh).
set -eu
jobs=${1:-2}
cd "$(dirname "$0")/../.."

# One after the other: each is a build of the one CMake tree.
make --no-print-directory JOBS="$jobs" web-compressed
make --no-print-directory JOBS="$jobs" web-tests
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs" --target case_screen >/dev/null

# The page has no standard input to read from a pipe.
node build/web-cmake/bin/runtime_tests.js --gtest_brief=1 \
  --gtest_filter=-InputSource.StreamModeReadsTheStandardInput

sh tests/web/node_modules.sh >/dev/null
node tests/web/playground_test.mjs
