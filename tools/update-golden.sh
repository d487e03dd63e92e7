#!/usr/bin/env bash
# Regenerates the golden statistics files that pin every output format, from
# the small fixture data set. Run it only when a change to the output is
# intended, and review the diff of tests/golden in the same commit.
#   tools/update-golden.sh [path/to/flu-epivex-cli]
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$src/build/cli/flu-epivex-cli}"
# Each case: a folder name and the runner's arguments (tests/golden/cases.txt).
grep -v '^#' "$src/tests/golden/cases.txt" | while IFS= read -r c; do
  [ -n "$c" ] || continue
  name="${c%%|*}"
  args="${c#*|}"
  work="$(mktemp -d)"
  cp "$src"/tests/fixtures/small/*.txt "$work/"
  (cd "$work" && "$cli" --quiet $args > /dev/null)
  rm -rf "$src/tests/golden/$name"
  mkdir -p "$src/tests/golden/$name"
  for f in "$work"/Run_* "$work"/locationCheck.txt "$work"/output_general_stats.txt; do
    cp "$f" "$src/tests/golden/$name/"
  done
  rm -rf "$work"
  echo "tests/golden/$name: $(ls "$src/tests/golden/$name" | wc -l) files"
done
