#!/usr/bin/env bash
# How flu-epivex-mpi scales on this machine: the same batch of the shipped data
# on the unscaled population (about 10 million people) with 1 rank and with 2
# ranks, one run at a time per rank. Prints the wall time of each batch, the
# peak memory, wall and CPU time of every rank, and whether the batches wrote
# the same files. On a machine that other work keeps busy, compare the CPU
# times as well as the wall times.
#   tools/mpi-scaling.sh [--runs N] [--days N] [--ranks "1 2"] [--scaled]
# Default: 4 runs of 125 days. Needs GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FLU_BUILD_DIR:-$src/build}"
mpi="$build/cli/flu-epivex-mpi"
runs=4
days=125
ranks="1 2"
scaled=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --days) days=$2; shift 2 ;;
    --ranks) ranks=$2; shift 2 ;;
    --scaled) scaled=1; shift ;;
    *) echo "usage: $0 [--runs N] [--days N] [--ranks \"1 2\"] [--scaled]" >&2; exit 2 ;;
  esac
done
[ -x "$mpi" ] || { echo "$mpi is not built (is Open MPI installed?)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for the memory figures" >&2; exit 1; }
launcher=(mpirun --oversubscribe)
[ "$(id -u)" -eq 0 ] && launcher+=(--allow-run-as-root)

population="unscaled"
[ "$scaled" = 1 ] && population="scaled"
echo "$runs runs of $days days, $population population, $(nproc) cores"
first=""
status=0
for np in $ranks; do
  dir="$(mktemp -d)"
  cp "$src"/data/*.txt "$dir/"
  # The 24th value of constants.txt (one value a line in the shipped file) is scaledPopulation.
  [ "$scaled" = 1 ] || sed -i '24s/.*/0/' "$dir/constants.txt"
  start=$(date +%s.%N)
  (cd "$dir" && "${launcher[@]}" -np "$np" /usr/bin/time -f "  rank: peak memory %M KB, %e s wall, %U s user CPU" \
      "$mpi" --quiet --runs "$runs" --days "$days" > report.log 2> ranks.log)
  end=$(date +%s.%N)
  echo "-np $np: $(echo "$end - $start" | bc) s"
  grep "rank: peak memory" "$dir/ranks.log" || true
  if [ -z "$first" ]; then
    first="$dir"
  else
    for f in "$first"/Run_* "$first"/locationCheck.txt "$first"/output_general_stats.txt; do
      cmp -s "$f" "$dir/$(basename "$f")" || { echo "  DIFFERENT: $(basename "$f")"; status=1; }
    done
    [ $status -eq 0 ] && echo "  files identical to -np ${ranks%% *}"
    rm -rf "$dir"
  fi
done
rm -rf "$first"
exit $status
