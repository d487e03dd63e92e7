#!/usr/bin/env bash
# The Debian package as Debian would check it and as a user would use it,
# without installing anything on this machine.
#
#   package-tests.sh build    BUILD_DIR VERSION   make the package with cpack
#   package-tests.sh lintian  BUILD_DIR VERSION   lintian: no error (warnings printed)
#   package-tests.sh validate BUILD_DIR VERSION   desktop entry and AppStream metainfo
#   package-tests.sh runner   BUILD_DIR VERSION BUILT_CLI
#                                                 the installed runner, extracted with
#                                                 dpkg-deb -x, on the installed data
#
# Exit code 77 (skipped) when a Debian tool is missing; tools/epivex.sh installs them.
set -euo pipefail

mode="$1"
build="$2"
version="$3"
out="$build/package-test"
arch="$(dpkg --print-architecture)"
deb="$out/flu-epivex_${version}_${arch}.deb"
# The cluster runner's package, made where Open MPI was found.
mpi_deb="$out/flu-epivex-mpi_${version}_${arch}.deb"

need() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (tools/epivex.sh installs it)"
            exit 77
        fi
    done
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

extract() {
    [ -f "$deb" ] || fail "no package $deb (the build test makes it)"
    local root
    root="$(mktemp -d)"
    dpkg-deb -x "$deb" "$root"
    echo "$root"
}

case "$mode" in
build)
    need cpack dpkg-deb dpkg-shlibdeps
    rm -rf "$out"
    cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || { cat "$out.log"; fail "cpack failed"; }
    [ -f "$deb" ] || { ls "$out"; fail "cpack made no $(basename "$deb")"; }
    dpkg-deb --info "$deb"
    depends="$(dpkg-deb --field "$deb" Depends)"
    # The dependencies are worked out from the programs' libraries; the
    # desktop package takes no MPI with it.
    for lib in libqt5core5a libqt5widgets5 libqcustomplot libc6; do
        grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
    done
    if grep -qi "mpi" <<<"$depends"; then fail "the desktop package depends on MPI: $depends"; fi
    [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
    contents="$(dpkg-deb --contents "$deb")"
    echo "$contents"
    if grep -q "flu-epivex-mpi" <<<"$contents"; then
        fail "the desktop package holds the cluster runner"
    fi
    if [ -f "$mpi_deb" ]; then
        dpkg-deb --info "$mpi_deb"
        mpi_depends="$(dpkg-deb --field "$mpi_deb" Depends)"
        grep -q "flu-epivex (= $version)" <<<"$mpi_depends" || fail "the cluster runner's package does not depend on flu-epivex $version: $mpi_depends"
        grep -q "libopenmpi" <<<"$mpi_depends" || fail "the cluster runner's package lacks Open MPI: $mpi_depends"
        contents="$(dpkg-deb --contents "$mpi_deb")"
        echo "$contents"
        grep -q "usr/bin/flu-epivex-mpi$" <<<"$contents" || fail "no cluster runner in its package"
    elif command -v mpicxx >/dev/null; then
        fail "Open MPI is installed, but cpack made no $(basename "$mpi_deb")"
    fi
    ;;
lintian)
    need lintian
    [ -f "$deb" ] || fail "no package $deb (the build test makes it)"
    # Every tag down to the informational ones is shown; only errors fail.
    for package in "$deb" "$mpi_deb"; do
        [ -f "$package" ] || continue
        set +e
        report="$(lintian --display-info --fail-on error "$package" 2>&1)"
        status=$?
        set -e
        echo "lintian $(lintian --version | awk '{print $2}') on $(basename "$package"):"
        echo "${report:-(no tags)}"
        if [ $status -ne 0 ] || grep -q '^E: ' <<<"$report"; then
            fail "lintian reports errors in $(basename "$package")"
        fi
    done
    ;;
validate)
    need desktop-file-validate appstreamcli dpkg-deb
    root="$(extract)"
    trap 'rm -rf "$root"' EXIT
    desktop="$(find "$root/usr/share/applications" -name '*.desktop')"
    metainfo="$root/usr/share/metainfo/org.epivex.FluEpivex.metainfo.xml"
    [ -n "$desktop" ] && [ -f "$metainfo" ] || fail "no desktop entry or no metainfo in the package"
    desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"
    # The icon the entry names is there in every size and as a scalable drawing.
    icon="$(sed -n 's/^Icon=//p' "$desktop")"
    for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
        [ -f "$root/usr/share/icons/hicolor/$size/apps/$icon.png" ] || fail "no $size icon $icon"
    done
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo names no release $version"
    # Each package's metainfo lists the programs it provides.
    for program in flu-epivex flu-epivex-cli; do
        grep -q "<binary>$program</binary>" "$metainfo" || fail "metainfo does not list $program"
    done
    if [ -f "$mpi_deb" ]; then
        dpkg-deb -x "$mpi_deb" "$root"
        mpi_metainfo="$root/usr/share/metainfo/org.epivex.FluEpivex.Mpi.metainfo.xml"
        [ -f "$mpi_metainfo" ] || fail "no metainfo in the cluster runner's package"
        appstreamcli validate --no-net "$mpi_metainfo" || fail "appstreamcli validate: $mpi_metainfo"
        grep -q "<binary>flu-epivex-mpi</binary>" "$mpi_metainfo" || fail "its metainfo does not list flu-epivex-mpi"
    fi
    # The manual pages format without warnings and name the installed data.
    for page in "$root"/usr/share/man/man1/*.1.gz; do
        warnings="$(zcat "$page" | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null || true)"
        [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    done
    zgrep -q '/usr/share/flu-epivex/data' "$root/usr/share/man/man1/flu-epivex-cli.1.gz" ||
        fail "the runner's manual page does not name the installed data"
    echo "desktop entry, metainfo, icons and manual pages are valid"
    ;;
runner)
    need dpkg-deb
    built_cli="$4"
    root="$(extract)"
    trap 'rm -rf "$root"' EXIT
    cli="$root/usr/bin/flu-epivex-cli"
    data="$root/usr/share/flu-epivex/data"
    [ -x "$cli" ] || fail "no runner in the package"
    [ -f "$data/constants.txt" ] || fail "no shipped data in the package"
    [ "$("$cli" --version)" = "flu-epivex-cli $version" ] || fail "--version: $("$cli" --version)"

    # The installed data passes the check, read where it lies.
    "$cli" --workdir "$data" --check >"$root/check.txt" || { cat "$root/check.txt"; fail "--check on the installed data"; }
    head -3 "$root/check.txt"

    # In an empty folder the runner names both ways to its inputs and the
    # shipped copy (found relative to the installed program).
    mkdir "$root/empty"
    set +e
    (cd "$root/empty" && "$cli" --check) 2>"$root/empty.txt"
    status=$?
    set -e
    cat "$root/empty.txt"
    [ $status -eq 3 ] || fail "missing inputs gave exit code $status, not 3"
    grep -q -- '--workdir DIR' "$root/empty.txt" || fail "the message does not name --workdir"
    grep -q 'in a folder that holds constants.txt' "$root/empty.txt" || fail "the message does not name the current folder"
    grep -qF "$data" "$root/empty.txt" || fail "the message does not name the shipped data"

    # A short batch on a copy of the installed data, from another folder
    # through --workdir; its files are those of the runner of this build.
    for tree in installed built; do
        mkdir "$root/$tree"
        cp "$data"/*.txt "$root/$tree/"
    done
    (cd "$root" && "$cli" --workdir installed --runs 1 --days 3 --quiet) || fail "the installed runner's batch"
    (cd "$root/built" && "$built_cli" --runs 1 --days 3 --quiet) >/dev/null || fail "the built runner's batch"
    for f in output_general_stats.txt Run_no0_output_general_stats.txt Run_0_City_no0_dailyStatistics.txt; do
        [ -s "$root/installed/$f" ] || fail "the batch wrote no $f"
        cmp "$root/installed/$f" "$root/built/$f" || fail "$f differs from the built runner's"
    done
    echo "the installed runner ran a batch of the installed data"
    ;;
*)
    echo "usage: $0 build|lintian|validate|runner BUILD_DIR VERSION [BUILT_CLI]" >&2
    exit 2
    ;;
esac
