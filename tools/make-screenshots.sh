#!/usr/bin/env bash
# Makes the pictures of docs/walkthrough.md with the program itself, under
# Qt's offscreen platform: tools/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$src/build}"
QT_QPA_PLATFORM=offscreen "$build/tools/screenshots/flu-screenshots" "$src/data" "$src/docs/images"
