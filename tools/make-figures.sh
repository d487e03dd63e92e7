#!/usr/bin/env bash
# Regenerates every image of the tutorial pages (app/Images/, with FIGURES.txt
# recording the settings and seeds of each) and the Location Modifiers baseline
# data/PresetStatsUnscaledBase.txt from batches of the model:
#
#   bash tools/make-figures.sh                 # 5 runs per comparison batch
#   bash tools/make-figures.sh --michigan      # also the Michigan figures from the
#                                              # unscaled population (slow)
#   bash tools/make-figures.sh --fixture tests/fixtures/small --out /tmp/figs
#                                              # quick check on a tiny data set
#
# Each batch runs flu-epivex-cli in a folder of its own holding a copy of the
# input tables; flu-figures then reads the batches' output_general_stats.txt.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: bash tools/make-figures.sh [options]
  --runs N          runs per comparison batch (default 5; 1 with --fixture)
  --days N          days per batch (default 125; 10 with --fixture)
  --seed N          base seed of every batch (default 46780615); run r uses seed + r
  --jobs N          runs (or Michigan batches) executed at a time (default 2)
  --michigan        run the Michigan batches on the unscaled population (about 10
                    million people, 1 run each); without it they run on the scaled
                    population and the two Michigan images are marked as stand-ins
  --michigan-days N days of the Michigan batches (default: --days)
  --fixture DIR     take the input tables from DIR instead of data/ (quick checks);
                    needs --out; the baseline rows go to OUT/PresetStatsUnscaledBase.txt
  --out DIR         folder for the images and FIGURES.txt (default app/Images)
  --build DIR       build folder (default build); the two programs are built there
  --cli PATH        use this flu-epivex-cli, build nothing
  --figures PATH    use this flu-figures, build nothing
  --keep DIR        keep the batch folders in DIR instead of a temporary folder
EOF
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=""
days=""
seed=46780615
jobs=2
michigan=0
michigan_days=""
fixture=""
out=""
build="$repo/build"
cli=""
figures=""
keep=""

while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs=$2; shift 2 ;;
    --days) days=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --michigan) michigan=1; shift ;;
    --michigan-days) michigan_days=$2; shift 2 ;;
    --fixture) fixture=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    --figures) figures=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "make-figures.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

if [ -n "$fixture" ]; then
    [ -n "$out" ] || { echo "make-figures.sh: --fixture needs --out" >&2; exit 2; }
    data=$(cd "$fixture" && pwd)
    days=${days:-10}
    runs=${runs:-1}
    preset="$out/PresetStatsUnscaledBase.txt"
    preset_days=$days
else
    data="$repo/data"
    out=${out:-$repo/app/Images}
    days=${days:-125}
    runs=${runs:-5}
    preset="$repo/data/PresetStatsUnscaledBase.txt"
    # The Location Modifiers page compares against a 125-day tutorial batch.
    preset_days=125
fi
michigan_days=${michigan_days:-$days}
# What FIGURES.txt records: the options that decide the results.
command_line="bash tools/make-figures.sh --runs $runs --days $days --seed $seed"
[ -z "$fixture" ] || command_line+=" --fixture $fixture"
[ "$michigan" = 0 ] || command_line+=" --michigan --michigan-days $michigan_days"

if [ -z "$cli" ] || [ -z "$figures" ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build"
    cmake --build "$build" -j 2 --target flu-epivex-cli flu-figures
    cli=${cli:-$build/cli/flu-epivex-cli}
    figures=${figures:-$build/tools/figures/flu-figures}
fi
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
figures=$(cd "$(dirname "$figures")" && pwd)/$(basename "$figures")

if [ -n "$keep" ]; then
    mkdir -p "$keep"
    work=$(cd "$keep" && pwd)
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$out"

# The groups $3 (default \1) of the first line matching $2 in the runner's
# --check output $1.
check_value() { sed -n "s/$2/${3:-\\1}/p" "$1" | head -n 1; }

# prepare NAME POPULATION ARGS...: a batch folder with the input tables, the
# population switched to unscaled (30 initial infected per virus) when asked,
# and batch.txt holding the settings the runner reports for ARGS.
prepare() {
    local name=$1 population=$2
    shift 2
    local dir="$work/$name"
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$data"/*.txt "$dir"/
    if [ "$population" = unscaled ]; then
        # Value 24 is scaledPopulation, values 5 and 6 the initial infected.
        tr -s ' \t\r' '\n' <"$data/constants.txt" | sed '/^$/d' |
            awk 'NR == 24 { print 0; next } NR == 5 || NR == 6 { print 30; next } { print }' \
                >"$dir/constants.txt"
    fi
    (cd "$dir" && "$cli" --check "$@" >check.txt 2>/dev/null)
    local c="$dir/check.txt"
    {
        echo "arguments: $*"
        echo "population: $(check_value "$c" '.*cities: [0-9]*, \([a-z]*\) population.*')"
        echo "people: $(check_value "$c" '.*expected population: about \([0-9]*\) people.*' |
            sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')"
        echo "initial infected: $(check_value "$c" \
            '.*initial infected: virus 1 \([0-9]*\), virus 2 \([0-9]*\).*' '\1, \2')"
        echo "r1: $(check_value "$c" '.*reproduction numbers: virus 1 \([0-9.]*\),.*')"
        echo "r2: $(check_value "$c" '.*reproduction numbers: .*virus 2 \([0-9.]*\)$')"
        echo "seed: $(check_value "$c" '^ *seed \(-\{0,1\}[0-9]*\),.*')"
        echo "days: $(check_value "$c" '^ *seed [-0-9]*, \([0-9]*\) days,.*')"
        echo "runs: $(check_value "$c" '^ *seed [-0-9]*, [0-9]* days, \([0-9]*\) run.*')"
    } >"$dir/batch.txt"
}

# run NAME JOBS ARGS...: runs a prepared batch and keeps only what the figures need.
run() {
    local name=$1 jobs_here=$2
    shift 2
    local dir="$work/$name"
    if ! (cd "$dir" && "$cli" "$@" --jobs "$jobs_here" --quiet >run.log 2>&1); then
        echo "make-figures.sh: batch $name failed:" >&2
        cat "$dir/run.log" >&2
        touch "$dir/failed"
        return 1
    fi
    find "$dir" -name '*.txt' ! -name batch.txt ! -name check.txt \
        ! -name output_general_stats.txt -delete
    echo "  $name: $(grep -m 1 '^Batch of' "$dir/run.log")"
}

# batch NAME POPULATION ARGS...: prepares and runs a batch, or copies the batch of
# this invocation that had the same population and arguments (same seeds, same result).
declare -A batch_with
batch() {
    local name=$1 population=$2
    shift 2
    local key="$population $*"
    if [ -n "${batch_with[$key]:-}" ]; then
        rm -rf "${work:?}/$name"
        cp -r "$work/${batch_with[$key]}" "$work/$name"
        echo "  $name: the same batch as ${batch_with[$key]}"
        return
    fi
    prepare "$name" "$population" "$@"
    run "$name" "$jobs" "$@"
    batch_with[$key]=$name
}

common=(--tutorial-defaults --seed "$seed" --days "$days" --runs "$runs" --r1 1.8 --r2 1.3)

echo "Batches in $work"
# The Location Modifiers baseline: exactly what that page runs at 100 % and 100 %.
preset_args=(--tutorial-defaults --workplace 100 --errand 100 --r1 1.8 --r2 1.3)
[ -n "$fixture" ] && preset_args+=(--days "$preset_days")
batch preset scaled "${preset_args[@]}"

batch baseline scaled "${common[@]}"
batch vaccinate-both scaled "${common[@]}" --vaccinate both
batch vaccinate-1 scaled "${common[@]}" --vaccinate 1
batch vaccinate-2 scaled "${common[@]}" --vaccinate 2
batch antivirals scaled "${common[@]}" --antivirals
batch absenteeism-hospital scaled "${common[@]}" --absenteeism hosp
batch location-modifiers scaled "${common[@]}" --workplace 67 --errand 44

michigan_names=(michigan-baseline michigan-absenteeism michigan-antivirals michigan-vaccination
    michigan-combined)
michigan_extra=("" "--absenteeism hosp" "--antivirals" "--vaccinate both"
    "--absenteeism hosp --antivirals --vaccinate both")

# Michigan scenarios on the scaled population: stand-ins, replaced below with
# --michigan. All but the combined one are batches made above.
for i in "${!michigan_names[@]}"; do
    # shellcheck disable=SC2086 # the extra options are meant to split
    batch "${michigan_names[$i]}" scaled "${common[@]}" ${michigan_extra[$i]}
done

render() {
    "$figures" --batches "$work" --data "$data" --out "$out" --preset "$preset" \
        --command "$command_line"
}
render

if [ "$michigan" = 1 ]; then
    echo "Michigan batches on the unscaled population ($jobs at a time)"
    mi_common=(--tutorial-defaults --seed "$seed" --days "$michigan_days" --runs 1 --r1 1.8 --r2 1.3)
    for i in "${!michigan_names[@]}"; do
        # shellcheck disable=SC2086
        prepare "${michigan_names[$i]}" unscaled "${mi_common[@]}" ${michigan_extra[$i]}
        # shellcheck disable=SC2086
        run "${michigan_names[$i]}" 1 "${mi_common[@]}" ${michigan_extra[$i]} &
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    done
    wait
    for name in "${michigan_names[@]}"; do
        [ ! -e "$work/$name/failed" ] || exit 1
    done
    render
fi

echo "Images and FIGURES.txt in $out; baseline rows in $preset"
