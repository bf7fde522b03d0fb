#!/usr/bin/env bash
# Times the parity program's whole DualDidMapper sweep on a large generated
# portal-like archive, warm cache, against reading the same file with cat in
# the same run, and measures the sweep's peak resident memory.
#
#   scripts/bench_sweep.sh
#
# Settings (environment):
#   BUILD_DIR       Release build to use or create   (default build/bench-sweep)
#   WORK_DIR        where the archive is generated   (default BUILD_DIR/bench-sweep,
#                   BUILD_DIR/bench-sweep-shared for FILLER=shared)
#   ENTRIES         directory entries                (default 200000)
#   MAPPER_RECORDS  DualDidMapper records            (default 64)
#   MAPPER_BYTES    their content bytes together     (default 67108864, 64 MiB)
#   FILLER          portal (default, 441 MiB) or shared (56 MiB: the same
#                   directory and records, the other entries sharing one
#                   block); see scripts/bench_archive.sh
#   RUNS            timed runs per command           (default 10)
#   BASELINE_PROGRAM  another dual_did_mapper_parity (an older build) to time
#                   in the same run, for before-and-after figures (optional)
#
# Goals: sweep time at most 5 times the time cat needs for the file; peak
# memory below the directory plus (processors + 1) times the largest record
# (the sweep decodes one record per processor at a time).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${RUNS:-10}
# shellcheck source-path=SCRIPTDIR source=bench_archive.sh
source "$root/scripts/bench_archive.sh"
prepare_bench_archive dual_did_mapper_parity
program=$(find "$build" -type f -name dual_did_mapper_parity -perm -u+x | head -n1)

sweep=(env "WRENFALLOW_PORTAL_DAT=$archive" "$program" --exact all_retail_dual_did_mappers_parse)

echo "==> Checking that the sweep passes"
"${sweep[@]}" --show-output | grep '^Parsed '

cat "$archive" >/dev/null  # warm the page cache

echo "==> Timing ($runs runs each, warm cache)"
if command -v hyperfine >/dev/null; then
  baseline=()
  if [[ -n ${BASELINE_PROGRAM:-} ]]; then
    baseline=(-n baseline "env WRENFALLOW_PORTAL_DAT='$archive' '$BASELINE_PROGRAM' --exact all_retail_dual_did_mappers_parse")
  fi
  hyperfine --warmup 2 --runs "$runs" --export-csv "$work/times.csv" \
    -n cat "cat '$archive' > /dev/null" \
    -n sweep "env WRENFALLOW_PORTAL_DAT='$archive' '$program' --exact all_retail_dual_did_mappers_parse" \
    "${baseline[@]}"
  # CSV columns: command,mean,stddev,median,user,system,min,max
  cat_mean=$(awk -F, '$1 == "cat" {print $2}' "$work/times.csv")
  sweep_mean=$(awk -F, '$1 == "sweep" {print $2}' "$work/times.csv")
  cat_cpu=$(awk -F, '$1 == "cat" {print $5 + $6}' "$work/times.csv")
  sweep_cpu=$(awk -F, '$1 == "sweep" {print $5 + $6}' "$work/times.csv")
else
  mean_seconds() {
    local start end total=0
    for ((i = 0; i < runs; i++)); do
      start=$(date +%s%N)
      "$@" >/dev/null
      end=$(date +%s%N)
      total=$((total + end - start))
    done
    awk -v t="$total" -v n="$runs" 'BEGIN { printf "%.6f", t / n / 1e9 }'
  }
  cat_mean=$(mean_seconds cat "$archive")
  sweep_mean=$(mean_seconds "${sweep[@]}")
  echo "cat:   mean ${cat_mean} s"
  echo "sweep: mean ${sweep_mean} s"
fi

echo "==> Peak resident memory"
peak_kib() {
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'
  else
    # A tiny wrapper around wait4's resource usage.
    local wrapper=$work/peak_rss
    if [[ ! -x $wrapper ]]; then
      cat >"$work/peak_rss.c" <<'C'
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
  pid_t pid = fork();
  if (pid == 0) { execvp(argv[1], argv + 1); _exit(127); }
  int status; struct rusage usage;
  if (argc < 2 || wait4(pid, &status, 0, &usage) < 0) return 1;
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
C
      "${CC:-cc}" -O2 -o "$wrapper" "$work/peak_rss.c"
    fi
    "$wrapper" "$@" 2>/dev/null | tail -n1
  fi
}
sweep_kib=$(peak_kib "${sweep[@]}")
base_kib=$(peak_kib env "WRENFALLOW_PORTAL_DAT=$work/none" "$program" --exact all_retail_dual_did_mappers_parse)

echo "==> Results"
awk -v c="$cat_mean" -v s="$sweep_mean" -v fb="$file_bytes" \
  'BEGIN { printf "file: %.1f MiB; cat %.3f s (%.0f MiB/s); sweep %.3f s; sweep/cat = %.2f (goal <= 5)\n",
           fb / 1048576, c, fb / 1048576 / c, s, s / c }'
if [[ -n ${BASELINE_PROGRAM:-} && -f $work/times.csv ]]; then
  base_mean=$(awk -F, '$1 == "baseline" {print $2}' "$work/times.csv")
  awk -v c="$cat_mean" -v b="$base_mean" -v s="$sweep_mean" \
    'BEGIN { printf "baseline %.3f s (%.2f x cat); this build %.3f s (%.2f x cat)\n", b, b / c, s, s / c }'
fi
if [[ -n ${sweep_cpu:-} ]]; then
  awk -v c="$cat_cpu" -v s="$sweep_cpu" 'BEGIN { printf "cpu time (user+sys): cat %.3f s, sweep %.3f s\n", c, s }'
fi
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
directory_bytes=$((entries * 24))
holders=$(($(nproc) + 1))
goal_kib=$(((directory_bytes + holders * largest) / 1024))
echo "peak RSS: sweep ${sweep_kib} KiB; same program without an archive ${base_kib} KiB"
echo "memory goal: directory ${entries} x 24 B + ${holders} x largest record ${largest} B = ${goal_kib} KiB;" \
  "sweep above the archive-less run: $((sweep_kib - base_kib)) KiB"
