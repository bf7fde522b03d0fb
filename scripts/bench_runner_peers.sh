#!/usr/bin/env bash
# Times the case runner against two established C++ test frameworks, whole
# processes, side by side in one run: GoogleTest, Catch2 (v2, single header)
# and programs on our runner, all built Release at -O2 from the same cases.
#
#   4 trivial cases        each program running them (ours on its default
#                          thread count), and the real dual_did_mapper_parity
#                          without an archive (WRENFALLOW_PORTAL_DAT names a
#                          missing file and the default location must be
#                          absent), so its sweep only prints its notice
#   1,000 trivial cases    ours with --test-threads=1 and =2 against the
#                          peers' (single-threaded) runs
#   listings               of the 4 and of the 1,000 cases (--gtest_list_tests,
#                          --list-tests, --list)
#   the floor of a thread  a bare program that creates and joins 1,000 threads
#   per case               with 2 MiB stacks one after another, doing nothing
#                          else: what running each case on a thread of its own
#                          costs at the least; the same with the creating
#                          thread pinned to the processor it starts on (a new
#                          thread then starts there too, and no idle processor
#                          is woken on either side: the floor for one test
#                          thread); and two threads pinned to different
#                          processors, each creating and joining 500 (the
#                          floor for two test threads)
#   the first threads      the same pinned program creating and joining 4
#                          threads, against it creating none: what the first
#                          threads of a process cost at the least (the
#                          four-case run pays it; GoogleTest's does not)
#
#   scripts/bench_runner_peers.sh
#
# Settings (environment):
#   BUILD_DIR        where everything is built                  (default build/bench-runner-peers)
#   RUNS             timed runs per command, all rounds         (default 200)
#   ROUNDS           rounds the runs are split into             (default 5)
#   WARMUP           untimed runs before each command per round (default 10)
#   BASELINE_PREFIX  install prefix of an earlier build of the project: its
#                    runner programs are built from the same cases and timed
#                    in the same rounds as "before" (optional)
#
# Reports wall time (median, mean, minimum) and CPU time (user + system,
# mean) per process, and the ratios of ours against the peers and "before".
#
# Needs hyperfine, jq, libgtest-dev and Debian's catch2 package.
# Goals (by median): 4 cases run no slower than GoogleTest; 1,000 cases at
# most 3x GoogleTest with one thread and 2x with two; the 1,000-case listing
# no slower than GoogleTest's.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench-runner-peers}
case $build in /*) ;; *) build=$PWD/$build ;; esac
runs=${RUNS:-200}
warmup=${WARMUP:-10}
many=1000
release_o2=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")

for tool in hyperfine jq column; do
  command -v "$tool" >/dev/null || { echo "error: $tool is not installed" >&2; exit 1; }
done
[[ -f /usr/include/catch2/catch.hpp ]] || { echo "error: Catch2 v2 (Debian package catch2) is not installed" >&2; exit 1; }

# The parity program falls back to <repo>/dats/portal.dat; with an archive
# there it would sweep it and the timing would mean something else.
if [[ -e $root/dats/portal.dat ]]; then
  echo "error: $root/dats/portal.dat exists; move it away to time the program without an archive" >&2
  exit 1
fi

echo "==> Release (-O2) build and install of the project in $build"
cmake -S "$root" -B "$build/project" "${release_o2[@]}" -DWRENFALLOW_BUILD_TESTS=OFF >/dev/null
# The install step needs every installed target built.
cmake --build "$build/project" -j2 --target \
  wrenfallow_io_error wrenfallow_dat case_runner dual_did_mapper_parity wrenfallow_dat_tool >/dev/null
cmake --install "$build/project" --prefix "$build/prefix" >/dev/null
parity=$build/prefix/bin/dual_did_mapper_parity

echo "==> Release (-O2) build of the peer programs (4 and $many cases each)"
src=$build/peers-src
# Sources are written to a staging directory and copied over only when they
# changed, so that a second run rebuilds nothing (Catch2 builds slowly).
staged=$build/peers-src.new
rm -rf "$staged"
mkdir -p "$src" "$staged"
cat >"$staged/gtest_trivial.cpp" <<'EOF'
#include <gtest/gtest.h>

TEST(Trivial, AddsNumbers) { EXPECT_EQ(1 + 1, 2); }
TEST(Trivial, ComparesText) { EXPECT_EQ(std::string("a") + "b", "ab"); }
TEST(Trivial, ChecksTruth) { EXPECT_TRUE(3 > 2); }
TEST(Trivial, MultipliesNumbers) { EXPECT_EQ(6 * 7, 42); }
EOF
cat >"$staged/catch2_trivial.cpp" <<'EOF'
#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>

#include <string>

TEST_CASE("adds numbers") { REQUIRE(1 + 1 == 2); }
TEST_CASE("compares text") { REQUIRE(std::string("a") + "b" == "ab"); }
TEST_CASE("checks truth") { REQUIRE(3 > 2); }
TEST_CASE("multiplies numbers") { REQUIRE(6 * 7 == 42); }
EOF
cat >"$staged/runner_trivial.cpp" <<'EOF'
#include <array>
#include <string>

#include <case_runner/assert.hpp>
#include <case_runner/make_case.hpp>
#include <case_runner/runner.hpp>

namespace {

void adds_numbers() { case_runner::assert_eq(1 + 1, 2); }
void compares_text() { case_runner::assert_eq(std::string("a") + "b", std::string("ab")); }
void checks_truth() { case_runner::assert_true(3 > 2, "three is more than two"); }
void multiplies_numbers() { case_runner::assert_eq(6 * 7, 42); }

constexpr std::array kCases = {
    case_runner::make_case("adds_numbers", &adds_numbers),
    case_runner::make_case("compares_text", &compares_text),
    case_runner::make_case("checks_truth", &checks_truth),
    case_runner::make_case("multiplies_numbers", &multiplies_numbers),
};

}  // namespace

int main() {
  case_runner::test_main(kCases);
  return 0;
}
EOF
# The same 1,000 trivial cases for each framework: case i checks i + 1.
{
  echo '#include <gtest/gtest.h>'
  for ((i = 0; i < many; ++i)); do echo "TEST(Many, Case$i) { EXPECT_EQ($i + 1, $((i + 1))); }"; done
} >"$staged/gtest_many.cpp"
{
  echo '#define CATCH_CONFIG_MAIN'
  echo '#include <catch2/catch.hpp>'
  for ((i = 0; i < many; ++i)); do echo "TEST_CASE(\"case $i\") { REQUIRE($i + 1 == $((i + 1))); }"; done
} >"$staged/catch2_many.cpp"
{
  echo '#include <array>'
  echo '#include <case_runner/assert.hpp>'
  echo '#include <case_runner/make_case.hpp>'
  echo '#include <case_runner/runner.hpp>'
  echo 'namespace {'
  for ((i = 0; i < many; ++i)); do echo "void case_$i() { case_runner::assert_eq($i + 1, $((i + 1))); }"; done
  echo 'constexpr std::array kCases = {'
  for ((i = 0; i < many; ++i)); do echo "    case_runner::make_case(\"many::case_$i\", &case_$i),"; done
  echo '};'
  echo '}  // namespace'
  echo 'int main() {'
  echo '  case_runner::test_main(kCases);'
  echo '  return 0;'
  echo '}'
} >"$staged/runner_many.cpp"
cat >"$staged/bare_threads.cpp" <<'EOF'
#include <pthread.h>

#include <cstdlib>

namespace {
void* nothing(void*) { return nullptr; }
}  // namespace

int main() {
  for (int i = 0; i < 1000; ++i) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 2 * 1024 * 1024);
    pthread_t thread;
    if (pthread_create(&thread, &attr, nothing, nullptr) != 0) return EXIT_FAILURE;
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
  }
  return EXIT_SUCCESS;
}
EOF
cat >"$staged/bare_threads_pinned.cpp" <<'EOF'
#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <thread>

namespace {
void* nothing(void*) { return nullptr; }

// Pins the calling thread to the `index`-th processor it may use (wrapping),
// then creates and joins `count` threads with 2 MiB stacks.
bool create_and_join(int index, int count) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  int wanted = index % CPU_COUNT(&allowed);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed) && wanted-- == 0) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  if (sched_setaffinity(0, sizeof one, &one) != 0) return false;
  for (int i = 0; i < count; ++i) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 2 * 1024 * 1024);
    pthread_t thread;
    if (pthread_create(&thread, &attr, nothing, nullptr) != 0) return false;
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
  }
  return true;
}
}  // namespace

// [COUNT [CREATORS]]: one pinned thread creates COUNT threads (default
// 1,000); with CREATORS 2, two threads, each pinned to its own processor,
// create half each.
int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (argc < 3 || std::atoi(argv[2]) != 2) return create_and_join(0, count) ? EXIT_SUCCESS : EXIT_FAILURE;
  bool ok[2] = {false, false};
  std::thread first([&] { ok[0] = create_and_join(0, count / 2); });
  std::thread second([&] { ok[1] = create_and_join(1, count - count / 2); });
  first.join();
  second.join();
  return ok[0] && ok[1] ? EXIT_SUCCESS : EXIT_FAILURE;
}
EOF
cat >"$staged/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(runner_peers LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 23)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_package(wrenfallow-dat REQUIRED)
add_executable(gtest_trivial gtest_trivial.cpp)
target_link_libraries(gtest_trivial PRIVATE GTest::gtest GTest::gtest_main)
add_executable(catch2_trivial catch2_trivial.cpp)
add_executable(runner_trivial runner_trivial.cpp)
target_link_libraries(runner_trivial PRIVATE wrenfallow::case_runner)
add_executable(gtest_many gtest_many.cpp)
target_link_libraries(gtest_many PRIVATE GTest::gtest GTest::gtest_main)
add_executable(catch2_many catch2_many.cpp)
add_executable(runner_many runner_many.cpp)
target_link_libraries(runner_many PRIVATE wrenfallow::case_runner)
add_executable(bare_threads bare_threads.cpp)
target_link_libraries(bare_threads PRIVATE Threads::Threads)
add_executable(bare_threads_pinned bare_threads_pinned.cpp)
target_link_libraries(bare_threads_pinned PRIVATE Threads::Threads)
EOF
for file in "$staged"/*; do
  cmp -s "$file" "$src/${file##*/}" || cp "$file" "$src/"
done
rm -rf "$staged"
cmake -S "$src" -B "$build/peers" "${release_o2[@]}" "-DCMAKE_PREFIX_PATH=$build/prefix" >/dev/null
cmake --build "$build/peers" -j2 >/dev/null
if [[ -n ${BASELINE_PREFIX:-} ]]; then
  echo "==> Release (-O2) build of our programs against $BASELINE_PREFIX"
  # The package's location is given outright: one cached by an earlier run
  # with another prefix would otherwise win over the prefix path.
  cmake -S "$src" -B "$build/baseline-peers" "${release_o2[@]}" "-DCMAKE_PREFIX_PATH=$BASELINE_PREFIX" \
    "-Dwrenfallow-dat_DIR=$BASELINE_PREFIX/lib/cmake/wrenfallow-dat" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
  cmake --build "$build/baseline-peers" -j2 --target runner_trivial runner_many >/dev/null
fi
gtest=$build/peers/gtest_trivial
catch2=$build/peers/catch2_trivial
ours=$build/peers/runner_trivial
gtest_many=$build/peers/gtest_many
catch2_many=$build/peers/catch2_many
ours_many=$build/peers/runner_many
bare_threads=$build/peers/bare_threads
bare_pinned=$build/peers/bare_threads_pinned

# Every timed process runs from a directory of its own, without an archive.
export WRENFALLOW_PORTAL_DAT=/nonexistent/portal.dat
cd "$build"

echo "==> Checking that every program passes its cases"
expect_in_output() {
  local want=$1
  shift
  local out
  if ! out=$("$@" 2>&1) || ! grep -qF -- "$want" <<<"$out"; then
    echo "error: '$*' did not print '$want' with status 0:" >&2
    echo "$out" >&2
    exit 1
  fi
}
expect_in_output "[  PASSED  ] 4 tests." "$gtest"
expect_in_output "All tests passed (4 assertions in 4 test cases)" "$catch2"
expect_in_output "test result: ok. 4 passed; 0 failed" "$ours"
expect_in_output "test result: ok. 4 passed; 0 failed" "$parity"
expect_in_output "[  PASSED  ] $many tests." "$gtest_many"
expect_in_output "All tests passed ($many assertions in $many test cases)" "$catch2_many"
expect_in_output "test result: ok. $many passed; 0 failed" "$ours_many" --test-threads=1
expect_in_output "test result: ok. $many passed; 0 failed" "$ours_many" --test-threads=2
"$bare_threads" || { echo "error: $bare_threads could not create its threads" >&2; exit 1; }
"$bare_pinned" || { echo "error: $bare_pinned could not create its threads" >&2; exit 1; }
"$bare_pinned" 1000 2 || { echo "error: $bare_pinned 1000 2 could not create its threads" >&2; exit 1; }
"$bare_pinned" 4 || { echo "error: $bare_pinned 4 could not create its threads" >&2; exit 1; }
expect_in_output "Skipping DualDidMapper parity: portal.dat not found" "$parity" --exact all_retail_dual_did_mappers_parse --show-output

# Listing: Catch2 v2 ends a listing with the number of cases as its status.
# A failure shows the end of the output only: a listing is long.
expect_listing() {
  local want_status=$1 want_count=$2
  shift 2
  local out status=0
  out=$("$@" 2>&1) || status=$?
  if [[ $status -ne $want_status ]] || ! grep -qF -- "$want_count" <<<"$out"; then
    echo "error: '$*' ended with $status (want $want_status) or did not print '$want_count':" >&2
    tail -n 20 <<<"$out" >&2
    exit 1
  fi
}
expect_listing 0 "MultipliesNumbers" "$gtest" --gtest_list_tests
expect_listing 4 "4 test cases" "$catch2" --list-tests
expect_listing 0 "4 tests, 0 benchmarks" "$ours" --list
expect_listing 0 "4 tests, 0 benchmarks" "$parity" --list
expect_listing 0 "Case$((many - 1))" "$gtest_many" --gtest_list_tests
# (the status is the count, capped at 255)
expect_listing $((many < 255 ? many : 255)) "$many test cases" "$catch2_many" --list-tests
expect_listing 0 "$many tests, 0 benchmarks" "$ours_many" --list
if [[ -n ${BASELINE_PREFIX:-} ]]; then
  before=$build/baseline-peers/runner_trivial
  before_many=$build/baseline-peers/runner_many
  expect_in_output "test result: ok. 4 passed; 0 failed" "$before"
  expect_in_output "test result: ok. $many passed; 0 failed" "$before_many" --test-threads=1
  expect_listing 0 "$many tests, 0 benchmarks" "$before_many" --list
fi

# The machine may be shared, and load comes and goes: the runs are split into
# rounds, each timing every command in turn (every other round in reverse
# order), so that a busy spell falls on all of them alike. The median and the
# minimum of all runs resist the rest of the noise better than the mean.
names=("gtest run" "catch2 run" "ours run" "parity run"
       "gtest list" "catch2 list" "ours list" "parity list"
       "gtest run1000" "catch2 run1000" "ours run1000-t1" "ours run1000-t2"
       "gtest list1000" "catch2 list1000" "ours list1000" "bare threads1000"
       "pinned threads1000-t1" "pinned threads1000-t2" "pinned threads4" "pinned threads0")
commands=("$gtest" "$catch2" "$ours" "$parity"
          "$gtest --gtest_list_tests" "$catch2 --list-tests" "$ours --list" "$parity --list"
          "$gtest_many" "$catch2_many" "$ours_many --test-threads=1" "$ours_many --test-threads=2"
          "$gtest_many --gtest_list_tests" "$catch2_many --list-tests" "$ours_many --list" "$bare_threads"
          "$bare_pinned" "$bare_pinned 1000 2" "$bare_pinned 4" "$bare_pinned 0")
if [[ -n ${BASELINE_PREFIX:-} ]]; then
  names+=("before run" "before list" "before run1000-t1" "before run1000-t2" "before list1000")
  commands+=("$before" "$before --list" "$before_many --test-threads=1" "$before_many --test-threads=2"
             "$before_many --list")
fi
rounds=${ROUNDS:-5}
per_round=$(((runs + rounds - 1) / rounds))
echo "==> Timing: $rounds rounds of $per_round runs per command after $warmup warm-up runs," \
     "output to /dev/null, $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$build"/round-*.json
for ((round = 0; round < rounds; ++round)); do
  args=()
  for ((i = 0; i < ${#names[@]}; ++i)); do
    j=$((round % 2 == 0 ? i : ${#names[@]} - 1 - i))
    args+=(-n "${names[j]}" "${commands[j]}")
  done
  # -i: the Catch2 listing's status is checked above.
  hyperfine -N -i --style basic --warmup "$warmup" --runs "$per_round" \
    --export-json "$build/round-$round.json" "${args[@]}" >"$build/round-$round.log" 2>&1 ||
    { cat "$build/round-$round.log" >&2; exit 1; }
  echo "round $((round + 1))/$rounds done"
done

echo
echo "==> Per process over all rounds: wall time (ms) and CPU time (user + system, ms), then"
echo "    ratios of wall time (median, min) and CPU time (mean); below 1.00: ours is faster"
jq -s '
  [.[].results[]] | group_by(.command)
  | map({key: .[0].command,
         value: {times: (map(.times) | add | sort), cpu: (map(.user + .system) | add / length)}})
  | from_entries
  | map_values(.cpu as $cpu | .times
               | {median: ((if length % 2 == 1 then .[length / 2 | floor]
                            else (.[length / 2 - 1] + .[length / 2]) / 2 end) * 1000),
                  mean: (add / length * 1000), min: (.[0] * 1000), cpu: ($cpu * 1000), runs: length})
' "$build"/round-*.json >"$build/stats.json"
order=$(printf '%s\n' "${names[@]}" | jq -R . | jq -s -c .)
jq -r --argjson order "$order" '
  . as $s
  | (["", "median", "mean", "min", "cpu", "runs"] | @tsv),
    ($order[] | [., ($s[.] | .median, .mean, .min, .cpu | . * 1000 | round / 1000), $s[.].runs] | @tsv)
' "$build/stats.json" | column -t -s $'\t'
echo
# Each of our measurements against the peers' (and the earlier build's)
# measurement of the same work.
jq -r '
  . as $s
  | def ratio($a; $b; $field): ($s[$a][$field] / $s[$b][$field] * 100 | round) / 100;
    def row($ours; $peer; $goal):
      if $s[$peer] == null or $s[$ours] == null then empty else
      "\($ours + " / " + $peer | . + "                                            " | .[0:44]) median \(ratio($ours; $peer; "median"))  min \(ratio($ours; $peer; "min"))  cpu \(ratio($ours; $peer; "cpu"))\(if $goal then "  goal <= \($goal): " + (if ratio($ours; $peer; "median") <= $goal then "met" else "missed" end) else "" end)"
      end;
    row("ours run"; "gtest run"; 1.0), row("ours run"; "catch2 run"; null),
    row("parity run"; "gtest run"; null),
    row("ours list"; "gtest list"; null), row("ours list"; "catch2 list"; null),
    row("ours run1000-t1"; "gtest run1000"; 3.0), row("ours run1000-t1"; "catch2 run1000"; null),
    row("ours run1000-t2"; "gtest run1000"; 2.0), row("ours run1000-t2"; "catch2 run1000"; null),
    row("ours list1000"; "gtest list1000"; 1.0), row("ours list1000"; "catch2 list1000"; null),
    row("bare threads1000"; "gtest run1000"; null), row("ours run1000-t1"; "bare threads1000"; null),
    row("pinned threads1000-t1"; "gtest run1000"; null), row("pinned threads1000-t2"; "gtest run1000"; null),
    row("ours run1000-t1"; "pinned threads1000-t1"; null), row("ours run1000-t2"; "pinned threads1000-t2"; null),
    row("ours run"; "before run"; null), row("ours list"; "before list"; null),
    row("ours run1000-t1"; "before run1000-t1"; null), row("ours run1000-t2"; "before run1000-t2"; null),
    row("ours list1000"; "before list1000"; null),
    row("before run"; "gtest run"; null), row("before run1000-t1"; "gtest run1000"; null),
    row("before run1000-t2"; "gtest run1000"; null), row("before list1000"; "gtest list1000"; null)
' "$build/stats.json"
echo
# What running the four cases adds to each program's start, beside what the
# first four threads of a process cost at the least.
jq -r '
  . as $s
  | def added($a; $b): "\($a + " - " + $b | . + "                                            " | .[0:44]) median \(($s[$a].median - $s[$b].median) * 1000 | round / 1000) ms";
    added("ours run"; "ours list"), added("gtest run"; "gtest list"), added("catch2 run"; "catch2 list"),
    added("pinned threads4"; "pinned threads0")
' "$build/stats.json"
