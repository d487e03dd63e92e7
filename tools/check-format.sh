#!/usr/bin/env bash
# Checks that the C++ sources follow .clang-format; with --fix, rewrites them.
#   tools/check-format.sh [--fix]
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$src"
# The release the sources are formatted with; others lay some lines out differently.
release=14
if ! command -v clang-format > /dev/null; then
    echo "clang-format is not installed: not checked" >&2
    exit 77
fi
version="$(clang-format --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')"
if [ "$version" != "$release" ]; then
    echo "clang-format $version is not release $release: not checked" >&2
    exit 77
fi
mapfile -t files < <(find model dynamics app results cli tests tools bench fuzz \
    -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run --Werror "${files[@]}"
    echo "${#files[@]} files follow .clang-format"
fi
