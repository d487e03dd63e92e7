#!/usr/bin/env bash
# Byte-identity check for changes meant to make the model faster: runs the same
# batch of the shipped data with two builds of flu-epivex-cli and compares every
# output file. Prints the wall time of each.
#   tools/compare-builds.sh REFERENCE_CLI CANDIDATE_CLI [--unscaled] [--candidate "OPTIONS"]
#                           [runner options...]
# Default options: the shipped constants (one 125-day run of the scaled population).
# --unscaled runs the full Michigan population instead (scaledPopulation 0).
# --candidate gives the candidate alone further options, such as "--threads 4",
# which must not change a byte.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The batches run in temporary folders: make the builds' paths absolute.
ref="$(realpath "$1")"; cand="$(realpath "$2")"; shift 2
unscaled=0
if [ "${1:-}" = "--unscaled" ]; then unscaled=1; shift; fi
candidate_options=()
if [ "${1:-}" = "--candidate" ]; then read -r -a candidate_options <<<"$2"; shift 2; fi
status=0
declare -A dirs
for which in ref cand; do
  dirs[$which]="$(mktemp -d)"
  cp "$src"/data/*.txt "${dirs[$which]}/"
  if [ $unscaled -eq 1 ]; then
    # scaledPopulation is the 24th value of constants.txt.
    awk '{ for (i = 1; i <= NF; i++) if (++n == 24) $i = 0 } 1' "$src/data/constants.txt" \
      > "${dirs[$which]}/constants.txt"
  fi
  bin="$ref"; extra=()
  if [ "$which" = cand ]; then bin="$cand"; extra=("${candidate_options[@]}"); fi
  start=$(date +%s.%N)
  (cd "${dirs[$which]}" && "$bin" --quiet "$@" "${extra[@]}" > /dev/null)
  end=$(date +%s.%N)
  echo "$which: $(echo "$end - $start" | bc) s"
done
for f in "${dirs[ref]}"/Run_* "${dirs[ref]}"/locationCheck.txt "${dirs[ref]}"/output_general_stats.txt; do
  name="$(basename "$f")"
  if ! cmp -s "$f" "${dirs[cand]}/$name"; then
    echo "DIFFERENT: $name"; status=1
  fi
done
[ $status -eq 0 ] && echo "identical: $(ls "${dirs[ref]}" | grep -c -E '^(Run_|locationCheck|output_general)') files"
rm -rf "${dirs[ref]}" "${dirs[cand]}"
exit $status
