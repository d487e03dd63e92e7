#!/usr/bin/env bash
# Builds the fuzz targets with clang (into build-fuzz/ of the source tree, or
# FLU_FUZZ_BUILD_DIR) and runs each in turn for SECONDS seconds (default 60),
# starting from a seed corpus of the shipped and the fixture files.
#   fuzz/run-fuzzers.sh [SECONDS] [TARGET...]     targets: series constants tables workplace
# Findings are written to build-fuzz/findings/TARGET/; the corpus grows in
# build-fuzz/corpus/TARGET/. A finding worth keeping goes into
# tests/robustness/fixtures/TARGET/ (see fuzz/README.md), where the robustness tests
# replay it in every build. Exit status 1 when any target found something.
set -euo pipefail

src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FLU_FUZZ_BUILD_DIR:-$src/build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(series constants tables workplace)

packages=(clang libclang-rt-14-dev libomp-dev cmake qtbase5-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLU_FUZZ=ON \
        -DFLU_BUILD_APP=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

# Seeds: every valid file of its kind in data/ and the fixtures.
seed() {
    local target="$1" dir="$build/seeds/$1"
    rm -rf "$dir"
    mkdir -p "$dir"
    local sets=("$src/data" "$src"/tests/fixtures/*/)
    case "$target" in
    series)
        # Empty, one value, the 126 values of a 125-day batch, and a truncated one.
        printf '\x00\x00\x00\x00' > "$dir/empty"
        printf '\x00\x00\x00\x01\x3f\xf0\x00\x00\x00\x00\x00\x00' > "$dir/one"
        { printf '\x00\x00\x00\x7e'; head -c 1008 /dev/zero; } > "$dir/days125"
        printf '\x00\x00\x00\x03\x40\x28\x00\x00\x00\x00\x00\x00' > "$dir/truncated"
        ;;
    constants)
        local i=0 s
        for s in "${sets[@]}"; do cp "$s/constants.txt" "$dir/constants$((i++))"; done
        ;;
    tables)
        local i=0 s n
        for s in "${sets[@]}"; do
            n=0
            for f in households age_child age_adult zipcode regions gamma1 gamma2 lognorm1 \
                     lognorm2 weib1 weib2 h3n2; do
                { printf "\\x$(printf %02x "$n")"; cat "$s/$f.txt"; } > "$dir/$f$i"
                n=$((n + 1))
            done
            i=$((i + 1))
        done
        ;;
    workplace)
        local i=0 s f
        for s in "${sets[@]}"; do
            for f in "$s"/workplaces_*.txt; do cp "$f" "$dir/$(basename "$f" .txt)$i"; done
            i=$((i + 1))
        done
        ;;
    esac
}

status=0
for t in "${targets[@]}"; do
    seed "$t"
    mkdir -p "$build/corpus/$t" "$build/findings/$t"
    echo "== fuzz_$t for $seconds s"
    if ! (cd "$build/findings/$t" &&
          ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
          "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=4096 \
              -artifact_prefix="$build/findings/$t/" -print_final_stats=1 \
              "$build/corpus/$t" "$build/seeds/$t"); then
        echo "fuzz_$t found something: see $build/findings/$t/"
        status=1
    fi
done
exit $status
