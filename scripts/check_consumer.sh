#!/usr/bin/env bash
# Checks the project as another project sees it: installs a Release build into
# a temporary prefix, checks what was installed, builds the two example
# consumers (examples/consumer, examples/consumer_runner) against that prefix
# alone, runs them and compares what they print with what the installed parity
# program and the sample-archive generator say about the same archives. Also
# checks that every example block in the README is the example file it names,
# byte for byte.
#
#   scripts/check_consumer.sh [BUILD_DIR]
#
# BUILD_DIR is the build to install from; it is configured (if new, as a
# Release build without tests) and the installed targets are built in it.
# Default: build/check-consumer. Ends with "consumer: N passed, N failed" and
# status 1 when any check failed.
#
# To run the examples under sanitizers, pass a sanitizer build of the project
# and the same flags for the consumers (environment):
#   CONSUMER_CXX_FLAGS     added to the consumers' compile flags
#   CONSUMER_LINKER_FLAGS  the consumers' executable link flags
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/check-consumer}
case $build in /*) ;; *) build=$PWD/$build ;; esac
work=$(mktemp -d "${TMPDIR:-/tmp}/wrenfallow-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

passed=0
failed=0
pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAILED: $1" >&2; failed=$((failed + 1)); }
# check NAME EXPECTED_FILE ACTUAL_FILE: byte-for-byte comparison.
check_same() {
  if cmp -s "$2" "$3"; then
    pass "$1"
  else
    fail "$1"
    diff -u --label expected --label actual "$2" "$3" >&2 || true
  fi
}

# ---- Install -----------------------------------------------------------------

echo "==> Release build in $build"
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFALLOW_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j2 --target \
  wrenfallow_io_error wrenfallow_dat case_runner dual_did_mapper_parity wrenfallow_dat_tool make_sample_archive \
  >/dev/null

echo "==> Installing into $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
generator=$(find "$build" -type f -name make_sample_archive -perm -u+x | head -n1)
parity=$prefix/bin/dual_did_mapper_parity

echo "==> Installed files"
missing=()
for f in include/wrenfallow/dat/lib.hpp include/wrenfallow/dat/file_type/dual_did_mapper.hpp \
         include/wrenfallow/io/io_error.hpp include/case_runner/runner.hpp; do
  [[ -f $prefix/$f ]] || missing+=("$f")
done
[[ -x $parity ]] || missing+=(bin/dual_did_mapper_parity)
[[ -x $prefix/bin/wrenfallow-dat ]] || missing+=(bin/wrenfallow-dat)
for lib in wrenfallow_dat wrenfallow_io_error case_runner; do
  [[ -n $(find "$prefix" -name "lib$lib.*" -print -quit) ]] || missing+=("lib$lib")
done
package_dir=$(dirname "$(find "$prefix" -name wrenfallow-datConfig.cmake -print -quit)")
for f in wrenfallow-datConfig.cmake wrenfallow-datConfigVersion.cmake wrenfallow-datTargets.cmake; do
  [[ -f $package_dir/$f ]] || missing+=("$f")
done
if [[ ${#missing[@]} -eq 0 ]]; then pass "headers, libraries, program and package installed"
else fail "not installed: ${missing[*]}"; fi

if [[ -e $prefix/include/wrenfallow/dat/writer ]]; then fail "the archive writer's headers were installed"
else pass "the archive writer stays in the repository"; fi

# The package must not point back into the source or build tree, nor carry the
# project's own warning flags into consumers.
if grep -l -e "$root" -e wrenfallow_build_flags -e macro-prefix-map "$package_dir"/*.cmake >&2; then
  fail "package files above mention the source tree or the project's build flags"
else
  pass "package files are relocatable and carry no build flags"
fi

# ---- Every installed header compiles on its own --------------------------------

echo "==> Compiling each installed header alone against the package"
headers_project=$work/headers
mkdir -p "$headers_project/src"
sources=()
while IFS= read -r header; do
  rel=${header#"$prefix"/include/}
  src=$headers_project/src/$(echo "$rel" | tr '/.' '__').cpp
  printf '#include <%s>\n#include <%s>\n' "$rel" "$rel" >"$src"  # twice: include guards too
  sources+=("src/${src##*/}")
done < <(find "$prefix/include" -name '*.hpp' | sort)
cat >"$headers_project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(installed_headers LANGUAGES CXX)
find_package(wrenfallow-dat 0.1 REQUIRED)
add_library(installed_headers OBJECT ${sources[*]})
target_link_libraries(installed_headers PRIVATE wrenfallow::dat wrenfallow::case_runner)
EOF
consumer_flags=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=$prefix"
                -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
                "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Werror ${CONSUMER_CXX_FLAGS:-}"
                "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_LINKER_FLAGS:-}")
if cmake -S "$headers_project" -B "$headers_project/build" "${consumer_flags[@]}" >"$work/headers.log" 2>&1 &&
   cmake --build "$headers_project/build" -j2 >>"$work/headers.log" 2>&1; then
  pass "${#sources[@]} installed headers compile alone, warning-free"
else
  fail "an installed header does not compile alone"
  tail -n 40 "$work/headers.log" >&2
fi

# ---- Build the examples against the prefix -------------------------------------

build_example() {
  local name=$1
  echo "==> Building examples/$name against the prefix"
  if cmake -S "$root/examples/$name" -B "$work/$name" "${consumer_flags[@]}" >"$work/$name.log" 2>&1 &&
     cmake --build "$work/$name" -j2 >>"$work/$name.log" 2>&1; then
    local found
    found=$(sed -n 's/^wrenfallow-dat_DIR:PATH=//p' "$work/$name/CMakeCache.txt")
    if [[ $found == "$package_dir" ]]; then pass "examples/$name builds against the installed package"
    else fail "examples/$name found the package at '$found', not in the prefix"; fi
  else
    fail "examples/$name does not build against the installed package"
    tail -n 40 "$work/$name.log" >&2
  fi
}
build_example consumer
build_example consumer_runner
lister=$work/consumer/list_dual_did_mappers
runner_demo=$work/consumer_runner/runner_demo

# ---- The archive example -----------------------------------------------------------

# Runs a command, keeping its standard output, standard error and status.
run() {
  set +e
  "$@" >"$work/out" 2>"$work/err"
  status=$?
  set -e
}
stats_value() { tr ' ' '\n' <"$1" | sed -n "s/^$2=//p"; }

echo "==> Running examples/consumer"
if [[ -x $lister ]]; then
  # The bundled sample's shape. The generator numbers the DualDidMapper
  # records from 0x27000001 upwards.
  "$generator" "$work/sample.dat" >"$work/sample.stats"
  entries=$(stats_value "$work/sample.stats" entries)
  records=$(stats_value "$work/sample.stats" mapper_records)
  run "$lister" "$work/sample.dat"
  {
    echo "Portal archive, $entries entries, $records DualDidMapper records"
    for ((i = 1; i <= records; i++)); do printf '  0x%08X\n' $((0x27000000 + i)); done
  } >"$work/expected"
  head -n $((records + 1)) "$work/out" >"$work/listing"
  check_same "lists every DualDidMapper record of the sample archive" "$work/expected" "$work/listing"
  record_line=$(sed -n "$((records + 2))p" "$work/out")
  if [[ $status -eq 0 && $(wc -l <"$work/out") -eq $((records + 2)) &&
        $record_line =~ ^0x27000001:\ client\ [0-9]+\ ids,\ [0-9]+\ names\;\ server\ [0-9]+\ ids,\ [0-9]+\ names\;\ ([0-9]+)\ of\ ([0-9]+)\ bytes\ read$ &&
        ${BASH_REMATCH[1]} -eq ${BASH_REMATCH[2]} ]]; then
    pass "decodes the first record to its last byte"
  else
    fail "decoding the first record: status $status, line '$record_line'"
  fi

  run env "WRENFALLOW_PORTAL_DAT=$work/sample.dat" "$parity" --exact all_retail_dual_did_mappers_parse --show-output
  if grep -q "^Parsed $records DualDidMapper records, " "$work/out"; then
    pass "the installed parity program agrees on the record count"
  else
    fail "the installed parity program disagrees (status $status):"
    cat "$work/out" "$work/err" >&2
  fi

  # The sample output the documentation shows, each line as the program
  # prints it ("…" stands for lines left out).
  "$lister" "$work/sample.dat" >"$work/sample.out"
  for doc in "$root/README.md"; do
    awk '$0 == "<!-- sample output: examples/consumer/main.cpp -->" { armed = 1; next }
         armed && /^```/ { if (inside) exit; inside = 1; next }
         inside' "$doc" >"$work/shown"
    [[ -s $work/shown ]] || continue
    if grep -v -x '  …' "$work/shown" | grep -v -x -F -f "$work/sample.out" >"$work/unmatched"; then
      fail "${doc#"$root"/}: shown output differs from the program's:"
      cat "$work/unmatched" >&2
    else
      pass "${doc#"$root"/}: shown output is what the program prints"
    fi
  done

  # One record: its map sizes are the parity sweep's totals.
  "$generator" --entries 50 --mapper-records 1 --mapper-bytes 2000 "$work/one.dat" >/dev/null
  run "$lister" "$work/one.dat"
  sizes=$(sed -n 's/^0x27000001: client \([0-9]*\) ids, \([0-9]*\) names; server \([0-9]*\) ids, \([0-9]*\) names; .*/\1 \2 \3 \4/p' "$work/out")
  run env "WRENFALLOW_PORTAL_DAT=$work/one.dat" "$parity" --exact all_retail_dual_did_mappers_parse --show-output
  totals=$(sed -n 's/^Parsed 1 DualDidMapper records, \([0-9]*\) total id entries, \([0-9]*\) total name entries$/\1 \2/p' "$work/out")
  read -r client_ids client_names server_ids server_names <<<"${sizes:-x x x x}"
  if [[ -n $sizes && -n $totals && "$((client_ids + server_ids)) $((client_names + server_names))" == "$totals" ]]; then
    pass "map sizes match the parity sweep's totals ($totals)"
  else
    fail "map sizes '$sizes' against parity totals '$totals'"
  fi

  run "$prefix/bin/wrenfallow-dat" check "$work/sample.dat" --quiet
  if [[ $status -eq 0 && $(<"$work/out") == "checked $entries entries, "*": no problems" ]]; then
    pass "the installed archive tool checks the sample archive"
  else
    fail "the installed archive tool: status $status, '$(<"$work/out")'"
  fi

  run "$lister" /nonexistent/portal.dat
  printf 'cannot open %s: Failed to open file at %s: No such file or directory (os error 2)\n' \
    /nonexistent/portal.dat /nonexistent/portal.dat >"$work/expected"
  check_same "a missing archive is reported on standard error" "$work/expected" "$work/err"
  if [[ $status -eq 1 && ! -s $work/out ]]; then pass "a missing archive ends with status 1"
  else fail "a missing archive: status $status, standard output not empty?"; fi
fi

# ---- The runner example --------------------------------------------------------------

# The thread number and the run time vary; everything else is compared as is,
# including the absolute source path (the project's path-shortening flags must
# not reach consumers).
normalise_run() {
  sed -E -e 's/^(thread .*) \([0-9]+\) panicked at /\1 (TID) panicked at /' \
         -e 's/finished in [0-9]+\.[0-9]+s$/finished in TIMEs/' "$1"
}

echo "==> Running examples/consumer_runner"
if [[ -x $runner_demo ]]; then
  run "$runner_demo" --test-threads 1
  normalise_run "$work/out" >"$work/actual"
  cat >"$work/expected" <<EOF

running 2 tests
test reversing_twice_gives_the_original ... ok
test reversing_once_gives_the_original ... FAILED

failures:

---- reversing_once_gives_the_original stdout ----

thread 'reversing_once_gives_the_original' (TID) panicked at $root/examples/consumer_runner/main.cpp:26:25:
assertion \`left == right\` failed: a word is its own reverse
  left: "wollafnerw"
 right: "wrenfallow"
note: run with \`WRENFALLOW_BACKTRACE=1\` environment variable to display a backtrace


failures:
    reversing_once_gives_the_original

test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in TIMEs

EOF
  check_same "runner: the failing case is reported" "$work/expected" "$work/actual"
  if [[ $status -eq 101 ]]; then pass "runner: a failed case ends with status 101"
  else fail "runner: a failed case ended with status $status"; fi

  run "$runner_demo" --exact reversing_twice_gives_the_original
  normalise_run "$work/out" >"$work/actual"
  cat >"$work/expected" <<'EOF'

running 1 test
test reversing_twice_gives_the_original ... ok

test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 1 filtered out; finished in TIMEs

EOF
  check_same "runner: an exact filter runs the passing case alone" "$work/expected" "$work/actual"
  if [[ $status -eq 0 ]]; then pass "runner: a passing run ends with status 0"
  else fail "runner: a passing run ended with status $status"; fi

  run "$runner_demo" --list
  printf '%s\n' "reversing_twice_gives_the_original: test" "reversing_once_gives_the_original: test" \
    "" "2 tests, 0 benchmarks" >"$work/expected"
  check_same "runner: --list names both cases" "$work/expected" "$work/out"

  # The runner carries its formatting engine: a program on it alone loads no
  # formatting library when it starts.
  if readelf -d "$runner_demo" | grep -q 'NEEDED.*libfmt'; then
    fail "runner: the example program needs libfmt at run time"
  else
    pass "runner: the example program needs no libfmt at run time"
  fi
fi

# ---- The documentation shows the example files ------------------------------------

echo "==> Example blocks in the documentation"
consumer_shown=0
for doc in "$root/README.md"; do
  while IFS= read -r path; do
    awk -v marker="<!-- example: $path -->" '
      $0 == marker { armed = 1; next }
      armed && /^```/ { if (inside) exit; inside = 1; next }
      inside' "$doc" >"$work/block"
    check_same "${doc#"$root"/}: the block marked $path is that file" "$root/$path" "$work/block"
    [[ $path == examples/consumer/main.cpp ]] && consumer_shown=1
  done < <(sed -n 's/^<!-- example: \(.*\) -->$/\1/p' "$doc")
done
if [[ $consumer_shown -eq 1 ]]; then pass "the documentation shows examples/consumer/main.cpp"
else fail "no document has a block marked examples/consumer/main.cpp"; fi

echo
echo "consumer: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
