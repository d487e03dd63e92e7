#!/usr/bin/env bash
# Times two or more builds of flu-bench in alternating runs, the way a change
# meant to be faster is judged here: on a shared machine two runs of the same
# build can differ by 10-15 %, so each build runs in turn, ROUNDS times, in the
# order given and then in the reverse order, and the best and the median run
# time of each are printed. Count a change as a gain only when it shows in both
# orders.
#   tools/bench-pairs.sh ROUNDS "FLU_BENCH_ARGS" BENCH_A BENCH_B [BENCH_C ...]
# for example: tools/bench-pairs.sh 3 "--unscaled --days 30 data" old/flu-bench build/bench/flu-bench
set -euo pipefail
if [ $# -lt 4 ]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
rounds=$1; args=$2; shift 2
builds=("$@")
reversed=()
for ((i = ${#builds[@]} - 1; i >= 0; i--)); do reversed+=("${builds[$i]}"); done
declare -A times
runOnce() {
  # The run's wall time, from flu-bench's summary line.
  # shellcheck disable=SC2086
  "$1" $args | sed -n 's/^mean build [0-9.]* s, mean run \([0-9.]*\) s.*/\1/p'
}
for order in forward reverse; do
  for ((r = 0; r < rounds; r++)); do
    if [ $order = forward ]; then list=("${builds[@]}"); else list=("${reversed[@]}"); fi
    for b in "${list[@]}"; do
      times[$b]="${times[$b]:-} $(runOnce "$b")"
    done
  done
done
for b in "${builds[@]}"; do
  # shellcheck disable=SC2086
  echo "$b: $(printf '%s\n' ${times[$b]} | sort -n | awk '{t[NR] = $1} END {printf "best %.3f s, median %.3f s of %d runs:", t[1], t[int((NR + 1) / 2)], NR}') ${times[$b]}"
done
