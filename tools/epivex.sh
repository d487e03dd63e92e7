#!/usr/bin/env bash
# One entry point for new users and for CI.
#   epivex.sh run    install what is missing, build, prepare the working folder, start the application
#   epivex.sh test   install what is missing, build, run every test through ctest
#   epivex.sh build  install what is missing and build only
#   epivex.sh package  install what is missing, build, and make the Debian package
#                    build/flu-epivex_<version>_<arch>.deb and, with Open MPI, the cluster
#                    runner's build/flu-epivex-mpi_<version>_<arch>.deb (apt install ./FILE)
#   epivex.sh sanitize  build the core, the runner and their tests with Address-
#                    and UndefinedBehaviorSanitizer (in build-asan/) and run those tests
# Works from any current directory. Set FLU_WORKDIR to choose the working folder
# (default: the folder "run" in the source tree) and FLU_BUILD_DIR for the build folder.
set -euo pipefail

src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FLU_BUILD_DIR:-$src/build}"
workdir="${FLU_WORKDIR:-$src/run}"
mode="${1:-run}"

# Open MPI builds flu-epivex-mpi, the batch runner for clusters, and lets the
# tests start it with mpirun on this machine.
packages=(build-essential cmake qtbase5-dev qtbase5-dev-tools libqcustomplot-dev openmpi-bin libopenmpi-dev)
# Making the Debian package: dpkg-shlibdeps (dpkg-dev) reads the programs'
# libraries, and CPack finds the programs with `file`.
package_packages=(dpkg-dev file)
# The tests also check the package as Debian does, read its manual pages and
# check the layout of the sources.
test_packages=("${package_packages[@]}" lintian desktop-file-utils appstream man-db clang-format tidy poppler-utils)

install_missing() {
    local missing=()
    for p in "${packages[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build_all() {
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$build" -j"$(nproc)"
}

# Copies the shipped inputs into the working folder, but only those that are
# missing there: a user's edited constants.txt is never overwritten.
prepare_workdir() {
    mkdir -p "$workdir"
    local f
    for f in "$src"/data/*.txt; do
        [ -e "$f" ] || continue
        [ -e "$workdir/$(basename "$f")" ] || cp "$f" "$workdir/"
    done
}

case "$mode" in
    run)
        install_missing
        build_all
        prepare_workdir
        cd "$workdir"
        exec "$build/app/flu-epivex" "${@:2}"
        ;;
    test)
        install_missing "${test_packages[@]}"
        build_all
        cd "$build"
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "${@:2}"
        ;;
    build)
        install_missing
        build_all
        ;;
    package)
        install_missing "${package_packages[@]}"
        build_all
        cpack --config "$build/CPackConfig.cmake" -B "$build"
        rm -rf "$build/_CPack_Packages"
        ls -1 "$build"/flu-epivex_*.deb "$build"/flu-epivex-mpi_*.deb 2>/dev/null || true
        ;;
    sanitize)
        install_missing
        asan="${FLU_ASAN_DIR:-$src/build-asan}"
        if [ ! -f "$asan/CMakeCache.txt" ]; then
            cmake -S "$src" -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DFLU_SANITIZE=ON -DFLU_BUILD_APP=OFF
        fi
        cmake --build "$asan" -j"$(nproc)"
        cd "$asan"
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "${@:2}"
        ;;
    *)
        echo "usage: $0 run|test|build|package|sanitize" >&2
        exit 2
        ;;
esac
