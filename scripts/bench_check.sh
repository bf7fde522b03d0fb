#!/usr/bin/env bash
# Times `wrenfallow-dat check` on the large generated portal-like archive of
# scripts/bench_sweep.sh, warm cache, against the parity program's sweep of
# the same file and against cat, in the same run, and measures check's peak
# resident memory.
#
#   scripts/bench_check.sh
#
# Settings (environment): those of scripts/bench_archive.sh (BUILD_DIR,
# WORK_DIR, ENTRIES, MAPPER_RECORDS, MAPPER_BYTES), and
#   RUNS            timed runs per command           (default 10)
#   BASELINE_TOOL   another wrenfallow-dat (an older build) to time in the
#                   same run, for before-and-after figures (optional)
#
# Goal: check takes at most 1.5 times the sweep.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${RUNS:-10}
# shellcheck source-path=SCRIPTDIR source=bench_archive.sh
source "$root/scripts/bench_archive.sh"
prepare_bench_archive dual_did_mapper_parity wrenfallow_dat_tool
parity=$(find "$build" -type f -name dual_did_mapper_parity -perm -u+x | head -n1)
tool=$(find "$build" -type f -name wrenfallow-dat -perm -u+x | head -n1)

echo "==> Checking that check finds no problem"
"$tool" check "$archive" --quiet

cat "$archive" >/dev/null  # warm the page cache

baseline=()
if [[ -n ${BASELINE_TOOL:-} ]]; then
  baseline=(-n baseline "'$BASELINE_TOOL' check '$archive' --quiet")
fi

echo "==> Timing ($runs runs each, warm cache)"
hyperfine --warmup 2 --runs "$runs" --export-csv "$work/check_times.csv" \
  -n cat "cat '$archive' > /dev/null" \
  -n sweep "env WRENFALLOW_PORTAL_DAT='$archive' '$parity' --exact all_retail_dual_did_mappers_parse" \
  -n check "'$tool' check '$archive' --quiet" \
  "${baseline[@]}"
# CSV columns: command,mean,stddev,median,user,system,min,max
column() { awk -F, -v name="$1" -v col="$2" '$1 == name {print $col}' "$work/check_times.csv"; }
cpu() { awk -F, -v name="$1" '$1 == name {print $5 + $6}' "$work/check_times.csv"; }

peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'; }

echo "==> Results"
awk -v c="$(column cat 2)" -v s="$(column sweep 2)" -v k="$(column check 2)" -v fb="$file_bytes" \
  'BEGIN { printf "file: %.1f MiB; mean wall: cat %.3f s, sweep %.3f s, check %.3f s; check/sweep = %.2f (goal <= 1.5); check/cat = %.1f\n",
           fb / 1048576, c, s, k, k / s, k / c }'
awk -v s="$(column sweep 3)" -v k="$(column check 3)" \
  'BEGIN { printf "stddev: sweep %.3f s, check %.3f s\n", s, k }'
awk -v s="$(cpu sweep)" -v k="$(cpu check)" \
  'BEGIN { printf "cpu time (user+sys): sweep %.3f s, check %.3f s; check/sweep = %.2f\n", s, k, k / s }'
if [[ -n ${BASELINE_TOOL:-} ]]; then
  awk -v s="$(column sweep 2)" -v b="$(column baseline 2)" -v bc="$(cpu baseline)" -v sc="$(cpu sweep)" \
    'BEGIN { printf "baseline check: mean wall %.3f s (%.2f x sweep), cpu %.3f s (%.2f x sweep)\n", b, b / s, bc, bc / sc }'
fi
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
if [[ -x /usr/bin/time ]]; then
  echo "peak RSS: check $(peak_kib "$tool" check "$archive" --quiet) KiB;" \
    "ls $(peak_kib "$tool" ls "$archive") KiB;" \
    "sweep $(peak_kib env "WRENFALLOW_PORTAL_DAT=$archive" "$parity" --exact all_retail_dual_did_mappers_parse) KiB;" \
    "directory ${entries} x 24 B = $((entries * 24 / 1024)) KiB"
fi
