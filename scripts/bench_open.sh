#!/usr/bin/env bash
# Times opening large directory-only archives with the whole parity program
# (its DualDidMapper sweep opens the archive, reads the whole directory, then
# fails with "expected at least one DualDidMapper record"), warm cache,
# against cat of the same file in the same run.
#
#   scripts/bench_open.sh
#
# Settings (environment):
#   BUILD_DIR         Release build to use or create  (default build/bench-open)
#   PROGRAM, GENERATOR, FLOOR  a built dual_did_mapper_parity,
#                     make_sample_archive and open_floor to use instead of
#                     building them (optional, all three or none)
#   WORK_DIR          where the archives are written  (default BUILD_DIR/bench-open)
#   ENTRY_COUNTS      directory sizes to time          (default "1000000 100000")
#   LAYOUTS           where the directory's nodes lie: "adjacent" (in the
#                     order they are read) and/or "scattered" (a shuffled
#                     order)                          (default "adjacent scattered")
#   RUNS              timed runs per command           (default 20)
#   BASELINE_PROGRAM  another dual_did_mapper_parity (an older build) to time
#                     in the same run, for before-and-after figures (optional)
#
# Besides cat, each archive is timed with open_floor: a bare program that makes
# the same reads and writes the 24 bytes of every entry into fresh huge pages,
# and nothing else; what an open on this machine cannot go below.
#
# Goal: opening 1,000,000 entries at most 3 times the time cat needs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench-open}
work=${WORK_DIR:-$build/bench-open}
counts=${ENTRY_COUNTS:-1000000 100000}
runs=${RUNS:-20}
layouts=${LAYOUTS:-adjacent scattered}

command -v hyperfine >/dev/null || { echo "bench_open.sh needs hyperfine" >&2; exit 1; }

if [[ -n ${PROGRAM:-} && -n ${GENERATOR:-} && -n ${FLOOR:-} ]]; then
  program=$PROGRAM
  generator=$GENERATOR
  floor=$FLOOR
else
  echo "==> Release build in $build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFALLOW_BUILD_TESTS=OFF \
    -DWRENFALLOW_BUILD_BENCHMARKS=ON >/dev/null
  cmake --build "$build" --target make_sample_archive dual_did_mapper_parity open_floor -j2 >/dev/null
  generator=$(find "$build" -type f -name make_sample_archive -perm -u+x | head -n1)
  program=$(find "$build" -type f -name dual_did_mapper_parity -perm -u+x | head -n1)
  floor=$(find "$build" -type f -name open_floor -perm -u+x | head -n1)
fi
mkdir -p "$work"

sweep() { echo "env WRENFALLOW_PORTAL_DAT='$1' '$2' --exact all_retail_dual_did_mappers_parse"; }

# What the program costs before any large directory: the same run on a
# directory of 100 entries, timed beside each archive.
small=$work/directory-adjacent-100.dat
if [[ ! -f $small || $generator -nt $small ]]; then
  "$generator" --directory-only --entries 100 "$small" >/dev/null
fi

for entries in $counts; do
for layout in $layouts; do
  case $layout in
    adjacent) layout_option=() ;;
    scattered) layout_option=(--scatter-nodes) ;;
    *) echo "unknown layout $layout (adjacent or scattered)" >&2; exit 2 ;;
  esac
  archive=$work/directory-$layout-$entries.dat
  if [[ ! -f $archive || $generator -nt $archive ]]; then
    "$generator" --directory-only "${layout_option[@]}" --entries "$entries" "$archive" >/dev/null
  fi
  file_bytes=$(stat -c %s "$archive")
  echo "==> $entries entries, nodes $layout, $((file_bytes / 1048576)) MiB"
  # The sweep must fail on this archive for the expected reason, after
  # reading the whole directory; anything else would time something else.
  output=$(env "WRENFALLOW_PORTAL_DAT=$archive" "$program" --exact all_retail_dual_did_mappers_parse 2>&1 || true)
  if [[ $output != *"expected at least one DualDidMapper record"* ]]; then
    echo "the program did not fail as expected on $archive" >&2
    exit 1
  fi
  cat "$archive" >/dev/null  # warm the page cache

  baseline=()
  [[ -n ${BASELINE_PROGRAM:-} ]] && baseline=(-n baseline "$(sweep "$archive" "$BASELINE_PROGRAM")")
  csv=$work/times-$layout-$entries.csv
  hyperfine --warmup 3 --runs "$runs" --ignore-failure --export-csv "$csv" \
    -n cat "cat '$archive' > /dev/null" \
    -n open "$(sweep "$archive" "$program")" \
    -n start "$(sweep "$small" "$program")" \
    -n floor "'$floor' '$archive'" \
    "${baseline[@]}" >/dev/null 2>"$work/hyperfine-$layout-$entries.log"
  # CSV columns: command,mean,stddev,median,user,system,min,max
  field() { awk -F, -v name="$1" -v col="$2" '$1 == name {print $col}' "$csv"; }
  awk -v c="$(field cat 4)" -v o="$(field open 4)" \
    'BEGIN { printf "median wall: cat %.1f ms, open %.1f ms; open/cat = %.2f (goal <= 3 at 1,000,000 entries)\n",
             c * 1000, o * 1000, o / c }'
  if [[ ${#baseline[@]} -gt 0 ]]; then
    awk -v c="$(field cat 4)" -v b="$(field baseline 4)" -v bu="$(field baseline 5)" -v bs="$(field baseline 6)" \
      'BEGIN { printf "baseline: median wall %.1f ms, baseline/cat = %.2f; cpu %.1f ms\n", b * 1000, b / c, (bu + bs) * 1000 }'
  fi
  awk -v c="$(field cat 5)" -v cs="$(field cat 6)" -v o="$(field open 5)" -v os="$(field open 6)" \
    'BEGIN { printf "cpu (user+sys): cat %.1f ms, open %.1f ms; open/cat = %.2f\n",
             (c + cs) * 1000, (o + os) * 1000, (o + os) / (c + cs) }'
  awk -v c="$(field cat 4)" -v f="$(field floor 4)" -v fu="$(field floor 5)" -v fs="$(field floor 6)" \
    'BEGIN { printf "floor (the same reads, 24 B per entry into huge pages): median wall %.1f ms, floor/cat = %.2f; cpu %.1f ms\n",
             f * 1000, f / c, (fu + fs) * 1000 }'
  awk -v s="$(field start 4)" -v su="$(field start 5)" -v ss="$(field start 6)" \
    'BEGIN { printf "the program on 100 entries: median wall %.1f ms, cpu %.1f ms\n", s * 1000, (su + ss) * 1000 }'
done
done
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
