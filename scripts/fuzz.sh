#!/usr/bin/env bash
# Runs one fuzzing campaign of a chosen length:
#
#   scripts/fuzz.sh TARGET SECONDS
#
# TARGET is one of: archive, decompress, records, command_line.
#
# Configures the "fuzz" preset if needed (clang-19, libFuzzer,
# AddressSanitizer + UndefinedBehaviorSanitizer), builds the target, writes
# fresh seeds, then fuzzes for SECONDS at the lowest CPU priority, with a 2 GB
# memory limit and a 1 s limit per input. The corpus grows in
# build/fuzz/corpus/TARGET (kept between campaigns); a failing input is saved
# as build/fuzz/artifacts/TARGET-crash-*, -leak-*, -timeout-* or -oom-*.
# libFuzzer's output, ending with its final statistics, goes to standard
# error; the exit status is libFuzzer's (non-zero when it found something).
#
# Replay a saved input under the sanitizers with:
#   build/fuzz/crates/wrenfallow-dat/fuzz/fuzz_TARGET FILE
set -euo pipefail

usage() {
  echo "usage: $0 TARGET SECONDS   (TARGET: archive, decompress, records, command_line)" >&2
  exit 2
}

[[ $# -eq 2 ]] || usage
target=$1
seconds=$2
case $target in
  archive | decompress | records | command_line) ;;
  *) usage ;;
esac
[[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]] || usage

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
fuzz_src=$root/crates/wrenfallow-dat/fuzz
cd "$root"

# Two campaigns may start side by side: one build of the tree at a time.
mkdir -p "$build"
exec 9>"$build/.build.lock"
flock 9
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset fuzz
fi
nice -n 19 cmake --build "$build" --target "fuzz_$target" fuzz_make_seeds -j2
flock -u 9
exec 9>&-

# Each target's own copy, so two campaigns can start side by side.
seeds=$build/seeds-$target
rm -rf "$seeds"
"$build/fuzz_tools/fuzz_make_seeds" "$seeds"

corpus=$build/corpus/$target
artifacts=$build/artifacts
mkdir -p "$corpus" "$artifacts"

options=(
  -rss_limit_mb=2048
  -timeout=1
  -max_total_time="$seconds"
  -print_final_stats=1
  -artifact_prefix="$artifacts/$target-"
)
case $target in
  # Archives need room for a header, directory nodes and block chains.
  archive) options+=(-max_len=32768) ;;
  command_line) options+=(-dict="$root/crates/case-runner/fuzz/command_line.dict") ;;
esac

# New inputs go to the first directory; the seeds and the kept regression
# inputs are read as a starting point.
inputs=("$corpus" "$seeds/$target")
if [[ -d $fuzz_src/regressions/$target ]]; then
  inputs+=("$fuzz_src/regressions/$target")
fi

exec nice -n 19 "$build/crates/wrenfallow-dat/fuzz/fuzz_$target" "${options[@]}" "${inputs[@]}"
