#!/usr/bin/env bash
# Static analysis of every translation unit the build compiles (libraries,
# archive writer, parity program, unit and end-to-end tests, benchmarks) with
# clang-tidy 19 and the checks in .clang-tidy. Exits non-zero on any finding:
# the configuration turns every warning into an error.
#
#   scripts/clang_tidy.sh              # everything
#   scripts/clang_tidy.sh case-runner  # only files whose path matches a regex
#
# Settings (environment):
#   BUILD_DIR  build directory whose compile_commands.json is read; configured
#              here when needed                          (default build/tidy)
#   JOBS       clang-tidy processes at once              (default 2)
#
# The build directory is only configured, never built: clang-tidy needs the
# compile commands, not objects. The libFuzzer entry point is compiled only by
# the clang fuzz build and so is not in these compile commands; the fuzz
# targets themselves are, when the ordinary build compiles them for replay.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/tidy}
jobs=${JOBS:-2}

for tool in clang-tidy-19 run-clang-tidy-19; do
  if ! command -v "$tool" >/dev/null; then
    echo "error: $tool not found (Debian package clang-tidy-19)" >&2
    exit 2
  fi
done

# Debug, so that assertions are seen as the analyzer's preconditions;
# benchmarks on, so that they are analysed too.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DWRENFALLOW_BUILD_TESTS=ON -DWRENFALLOW_BUILD_BENCHMARKS=ON >/dev/null

# Only the repository's own sources: nothing under a build directory.
files=("^$root/crates/")
if [[ $# -gt 0 ]]; then
  files=("$@")
fi

start=$(date +%s)
status=0
run-clang-tidy-19 -clang-tidy-binary "$(command -v clang-tidy-19)" -p "$build" -j "$jobs" -quiet \
  "${files[@]}" || status=$?
echo "==> clang-tidy took $(($(date +%s) - start)) s; $([[ $status -eq 0 ]] && echo "no findings" || echo "FINDINGS (status $status)")"
exit "$status"
