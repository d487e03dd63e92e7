#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from flu-epivex.svg (needs
# rsvg-convert, Debian package librsvg2-bin). The PNGs are committed, so a
# build never needs this; run it again after changing the drawing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$size"
    rsvg-convert -w "$size" -h "$size" flu-epivex.svg -o "$size/flu-epivex.png"
done
