#!/usr/bin/env bash
# Makes the pictures of a planner's brief in docs/images: the first screen of
# the HTML brief as headless Chromium shows it, and the first page of the PDF
# as pdftoppm renders it. Needs chromium and poppler-utils from Debian.
#   tools/make-brief-pictures.sh [BUILD_DIR]
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$src/build}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$src"/data/*.txt "$work/"
cd "$work"
cli="$build/cli/flu-epivex-cli"
common=(--quiet --runs 10 --jobs 4 --absenteeism hosp --paired-draws)
"$cli" "${common[@]}" --csv base.csv --outcomes base-out.csv > /dev/null
for brief in brief.html brief.pdf; do
  "$cli" "${common[@]}" --vaccinate both --vaccinate-from 30 --doses-per-day 1000 \
    --compare-to base.csv --compare-outcomes base-out.csv --report "$brief" > /dev/null
done
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox) # root only: Chromium will not start as root without it
chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$work/profile" \
  --window-size=1100,1400 --screenshot="$src/docs/images/08-brief-html.png" \
  "file://$work/brief.html" 2> /dev/null
pdftoppm -r 70 -f 1 -l 1 -png -singlefile brief.pdf "$src/docs/images/09-brief-pdf"
echo "wrote $src/docs/images/08-brief-html.png and 09-brief-pdf.png"
