#!/usr/bin/env bash
# Sets up, builds with clang and the sanitizers (AddressSanitizer, UndefinedBehaviorSanitizer)
# and, in the same build over the same libraries, the fuzz targets with libFuzzer, runs every
# test (each test folder's program whole and shuffled), then fuzzes each fuzz target briefly
# (STRATMIG_FUZZ_SECONDS, 10 by default). The build makes a compiler warning an error. The tests
# and the fuzz runs have an empty home directory (HOME) and an empty directory of temporary
# files (TMPDIR) of their own, and fail the script when they leave anything in either. The
# last lines are CTest's summary of the tests and that of the fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${BUILD_DIR:-build/test}
# clang compiles the sanitized sources in about half the time gcc takes; the plain build
# stays with the system compiler. The libraries compile in unity batches, as the test programs do,
# with line tables only as debug information, and the test programs' own files without any.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTRATMIG_SANITIZE=ON -DSTRATMIG_WERROR=ON \
      -DSTRATMIG_FUZZ=ON -DSTRATMIG_FUZZ_SECONDS="${STRATMIG_FUZZ_SECONDS:-10}" \
      -DSTRATMIG_LIBRARY_UNITY=ON -DSTRATMIG_LINE_TABLES=ON -DSTRATMIG_TEST_DEBUG_INFO=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build"
# The tests and the fuzz runs get a home directory and a directory of temporary files of their
# own, empty, which they must leave empty: a test keeps every file it makes under its own
# temporary directory, and removes it. The temporary files' directory has the mode of /tmp,
# since tests hand their directories to children that run under other accounts.
test_home=$(mktemp -d "${TMPDIR:-/tmp}/stratmig-home.XXXXXX")
test_tmp=$(mktemp -d "${TMPDIR:-/tmp}/stratmig-tmp.XXXXXX")
chmod 1777 "$test_tmp"
# Each folder's test program runs whole and shuffled (its entry <folder>/whole), in place of
# the per-file entries (label "file") that it covers; the fuzz runs (label "fuzzing") come after.
HOME=$test_home TMPDIR=$test_tmp ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --label-exclude '^(file|fuzzing)$' |
  tee "$build/ctest.log"
fuzz_build=$build
HOME=$test_home TMPDIR=$test_tmp ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -L '^fuzzing$' | tee "$build/fuzz-ctest.log"
# Fails the script when the tests left anything in the directory $1, their $2.
expect_empty() {
  if [ -n "$(ls -A "$1")" ]; then
    echo "The tests left files in their $2 $1:" >&2
    find "$1" >&2
    exit 1
  fi
}
expect_empty "$test_home" "home directory"
expect_empty "$test_tmp" "directory of temporary files"
rmdir "$test_home" "$test_tmp"
# The fuzz runs' output came after the tests' summary: both summaries again, at the end.
summary() { grep -E '^[0-9]+% tests passed|^Total Test time' "$1"; }
echo
echo "tests ($build):"
summary "$build/ctest.log"
echo "fuzz runs ($fuzz_build, ${STRATMIG_FUZZ_SECONDS:-10} s each):"
summary "$fuzz_build/fuzz-ctest.log"
