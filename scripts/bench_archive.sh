# shellcheck shell=bash
# The large portal-like archive that the whole-program benchmarks time, made
# with the project's sample generator in a Release build and kept between runs
# (made again when its shape or the generator changes). Source this file, then
#
#   prepare_bench_archive [TARGET...]
#
# builds the generator and the named targets, makes the archive, and sets
# root, build, work, entries, records, mapper_bytes, generator, archive,
# stats, file_bytes and largest (the largest DualDidMapper record's bytes).
#
# Settings (environment):
#   BUILD_DIR       Release build to use or create   (default build/bench-sweep)
#   WORK_DIR        where the archive is generated   (default BUILD_DIR/bench-sweep,
#                   BUILD_DIR/bench-sweep-shared for FILLER=shared)
#   ENTRIES         directory entries                (default 200000)
#   MAPPER_RECORDS  DualDidMapper records            (default 64)
#   MAPPER_BYTES    their content bytes together     (default 67108864, 64 MiB)
#   FILLER          portal: every other entry has content of its own, as in a
#                   client's archive (default; 441 MiB with the defaults);
#                   shared: the other entries all point at one shared block,
#                   so the file is little more than the records and the
#                   directory (56 MiB with the defaults)

prepare_bench_archive() {
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build=${BUILD_DIR:-$root/build/bench-sweep}
  entries=${ENTRIES:-200000}
  records=${MAPPER_RECORDS:-64}
  mapper_bytes=${MAPPER_BYTES:-67108864}
  filler=${FILLER:-portal}
  local default_work=$build/bench-sweep
  [[ $filler == portal ]] || default_work+=-$filler
  work=${WORK_DIR:-$default_work}

  echo "==> Release build in $build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWRENFALLOW_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target make_sample_archive "$@" -j2 >/dev/null
  generator=$(find "$build" -type f -name make_sample_archive -perm -u+x | head -n1)

  mkdir -p "$work"
  archive=$work/portal.dat
  stats=$work/portal.dat.stats
  local shape="--entries $entries --mapper-records $records --mapper-bytes $mapper_bytes"
  # The default shape's line stays as it was, so archives made before the
  # filler could be chosen are kept.
  [[ $filler == portal ]] || shape+=" --filler $filler"
  # Regenerate when the shape or the generator changed.
  if [[ ! -f $archive || ! -f $stats || $generator -nt $archive || "$(head -n1 "$stats")" != "$shape" ]]; then
    echo "==> Generating $archive ($shape)"
    # shellcheck disable=SC2086  # the shape is a list of options
    { echo "$shape"; "$generator" $shape "$archive"; } >"$stats.new"
    mv "$stats.new" "$stats"
  fi
  tail -n1 "$stats"
  file_bytes=$(bench_archive_value file_bytes)
  largest=$(bench_archive_value largest_mapper_bytes)
}

# A figure the generator reported about the archive (file_bytes, entries, ...).
bench_archive_value() { tail -n1 "$stats" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
